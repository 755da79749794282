// The chipset's GPIO pads: each pad's configuration is two bytes in memory at
// GpioPadBase | port << 16 | offset, reached by byte accesses. Byte 0 holds
// the level the pad drives; byte 1 disables its output or its input. Each
// sequence is a read-modify-write of whole bytes, byte 1 first.
#pragma once

#include <stdint.h>

inline constexpr uint64_t GpioPadBase = 0xFD000000;

struct GpioPad {
  uint8_t Port;
  uint16_t Offset;
};

constexpr uint64_t GpioPadAddress(GpioPad pad) { return GpioPadBase | uint64_t{pad.Port} << 16 | pad.Offset; }

// The two bytes of a pad's configuration and their bits.
inline constexpr uint8_t GpioPadLevelByte = 0;
inline constexpr uint8_t GpioPadLevel = 0x01;           // the pad drives high
inline constexpr uint8_t GpioPadBufferByte = 1;
inline constexpr uint8_t GpioPadOutputDisable = 0x01;
inline constexpr uint8_t GpioPadInputDisable = 0x02;

// One byte of the pad's configuration, GpioPadLevelByte or GpioPadBufferByte.
uint8_t GpioPadRead(GpioPad pad, uint8_t byte);
// Makes the pad an output driving the level.
void GpioPadDrive(GpioPad pad, bool high);
// Makes the pad an input; its level byte is not touched.
void GpioPadRelease(GpioPad pad);
