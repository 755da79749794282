// The Super I/O chip's hardware monitor: its banked registers behind an index
// and a data port, the bank select, the fan controllers' registers in their
// banks, and the configuration-mode bracket that locks the fan controllers'
// temperature-source selects while one is reached.
#pragma once

#include <stdint.h>

inline constexpr uint16_t HwmIndexPort = 0x295;  // register number
inline constexpr uint16_t HwmDataPort = 0x296;   // value of the register named at the index port

// Reached whatever bank is selected: bits 0-3 choose the bank, bits 4-7 are
// kept as read.
inline constexpr uint8_t HwmBankSelect = 0x4E;
inline constexpr uint8_t HwmBankMask = 0x0F;
// Register 0x00 of banks 1, 3 and 8: the fan controller's temperature source
// in bits 0-4, bits 5-7 kept as read.
inline constexpr uint8_t HwmSourceSelect = 0x00;
inline constexpr uint8_t HwmSourceValueMask = 0x1F;
inline constexpr uint8_t HwmCpuTemperatureBank = 0;
inline constexpr uint8_t HwmCpuTemperature = 0x75;  // unsigned whole degrees

// A fan controller's registers in its bank: three held at 0 while its curve
// is written, and the eight curve points.
inline constexpr uint8_t HwmFanCurveHolds[] = {0x03, 0x04, 0x66};
inline constexpr uint8_t HwmFanCurvePoints = 8;
inline constexpr uint8_t HwmFanCurve[HwmFanCurvePoints] = {0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29, 0x2A};

// A register of the bank that is selected, selecting nothing.
uint8_t HwmReadSelected(uint8_t reg);
void HwmWriteSelected(uint8_t reg, uint8_t value);

// The bank stays selected after each of these; nothing selects the previous
// bank again.
void HwmSelectBank(uint8_t bank);
void HwmReadRegister(uint8_t bank, uint8_t reg, uint8_t& value);
void HwmWriteRegister(uint8_t bank, uint8_t reg, uint8_t value);

// Inside configuration mode: clear or set SioFanSourceUnlock.
void SioLockFanSources();
void SioUnlockFanSources();

// Register 0x00 of the bank, each inside its own configuration-mode bracket
// that clears SioFanSourceUnlock and leaves it clear.
uint8_t HwmReadSourceSelect(uint8_t bank);
void HwmWriteSourceSelect(uint8_t bank, uint8_t value);
