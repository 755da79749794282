// The fan controllers' shared hardware access: the Super I/O hardware
// monitor's banked registers behind ports 0x295/0x296, the configuration
// bracket around a bank's temperature-source select, the temperature sources
// that drive a fan (named by the ItemIds of temperature items, used as keys
// only) and the codes each source takes in the hardware monitor and the
// embedded controller.
#pragma once

#include <stdint.h>

#include "core/item.h"

inline constexpr uint16_t HwmIndexPort = 0x295;
inline constexpr uint16_t HwmDataPort = 0x296;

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

// Temperature sources by the ItemId that names them.
inline constexpr ItemId SourceCpu = 0x06030012;
inline constexpr ItemId SourceMotherBoard = 0x06030014;
inline constexpr ItemId SourceUnnamed26 = 0x06030026;
inline constexpr ItemId SourcePch = 0x06030028;
inline constexpr ItemId SourceTSensor = 0x06030030;
inline constexpr ItemId SourceExtSensor1 = 0x06030032;
inline constexpr ItemId SourceExtSensor2 = 0x06030034;
inline constexpr ItemId SourceExtSensor3 = 0x06030036;
inline constexpr ItemId SourceUnnamed75 = 0x06030075;
inline constexpr ItemId SourceUnnamed76 = 0x06030076;
inline constexpr ItemId SourceNumberedBase = 0x060300F0;  // 0x060300F0 + k, k = 0 to 9
inline constexpr ItemId SourceGpu = 0x0406002C;           // the "GPU Temperature" item
// Programs up to three sources handed over separately.
inline constexpr ItemId MultiSourceMarker = 8;

struct TemperatureSource {
  uint8_t SourceCode;      // the embedded controller's code for the source
  uint8_t HwmSourceValue;  // bits 0-4 of a bank's source select
  uint8_t EcSourceFlag;    // the channel's bit of EcChannelSourceFlags
};

// The row of TemperatureSourceTable for a source; an unknown source gets the
// catch-all row.
TemperatureSource FindTemperatureSource(ItemId source);
// The source's code with bit 6 set, or 0 for sources without one.
uint8_t TemperatureSourceCode(ItemId source);

// The bank stays selected after each of these.
void HwmSelectBank(uint8_t bank);
void HwmReadRegister(uint8_t bank, uint8_t reg, uint8_t& value);
void HwmWriteRegister(uint8_t bank, uint8_t reg, uint8_t value);
// A register of the bank that is selected, selecting nothing.
void HwmWriteSelected(uint8_t reg, uint8_t value);
// Register 0x00 of the bank, each inside its own configuration-mode bracket
// that clears SioFanSourceUnlock and leaves it clear.
uint8_t HwmReadSourceSelect(uint8_t bank);
void HwmWriteSourceSelect(uint8_t bank, uint8_t value);

// Inside configuration mode: clear or set SioFanSourceUnlock.
void SioLockFanSources();
void SioUnlockFanSources();

// Whole degrees Celsius; 0 for an unreadable byte except on the "CPU" path,
// which hands the raw register over.
uint8_t ReadFanTemperatureSource(ItemId source);
