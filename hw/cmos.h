// CMOS RAM: indexes below 0x80 are in the lower bank (ports 0x70/0x71),
// 0x80 and above in the upper bank (0x72/0x73). The index is written whole.
#pragma once

#include <stdint.h>

inline constexpr uint16_t CmosLowerIndexPort = 0x70;
inline constexpr uint16_t CmosLowerDataPort = 0x71;
inline constexpr uint16_t CmosUpperIndexPort = 0x72;
inline constexpr uint16_t CmosUpperDataPort = 0x73;

uint8_t CmosRead(uint8_t index);
// Read-modify-write of one byte: (byte & keep) | set, with the index written
// once before the read.
void CmosUpdate(uint8_t index, uint8_t keep, uint8_t set);
