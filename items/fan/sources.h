// The temperature sources that drive a fan (named by the ItemIds of
// temperature items, used as keys only), the codes each source takes in the
// hardware monitor and the embedded controller, and the reading of a source.
// The hardware monitor's banks are hw/sio_hwm.h's.
#pragma once

#include <stdint.h>

#include "core/item.h"
#include "hw/ec.h"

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

// Whole degrees Celsius; 0 for an unreadable byte except on the "CPU" path,
// which hands the raw register over. The controller's transactions count in
// `ec`: a byte that never came reads 0 and leaves `ec` not answered.
uint8_t ReadFanTemperatureSource(ItemId source, EcSequence& ec);
