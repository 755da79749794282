// BoardItemProtocol: six operations under the driver's own GUID. They take
// no interface pointer; the sensor reads answer by 16-bit sensor code.
#pragma once

#include <stdint.h>

#include "core/slots.h"
#include "uefi/uefi.h"

struct BoardItemProtocol {
  uint32_t(EFIAPI* GetTemperature)(uint16_t code);
  uint32_t(EFIAPI* GetVoltage)(uint16_t code);
  uint32_t(EFIAPI* GetFanSpeed)(uint16_t code);
  void(EFIAPI* SetTurboProfile)(uint32_t request);
  void(EFIAPI* GetTurboProfile)(uint8_t* supported);
  uint32_t(EFIAPI* EchoByte)(uint8_t value);
};
static_assert(sizeof(BoardItemProtocol) == 6 * sizeof(void*));

// 4f52a445-7682-45ab-ceb2-152e0c2db4e6
inline constexpr EFI_GUID ProtocolGuid = {0x4f52a445, 0x7682, 0x45ab, {0xce, 0xb2, 0x15, 0x2e, 0x0c, 0x2d, 0xb4, 0xe6}};

extern BoardItemProtocol ProtocolInterfaceTable;

struct SensorCode {
  uint16_t Code;
  SlotIndex Slot;
  uint32_t Id;  // the item the slot holds, so the mapping can be checked
};

extern const SensorCode kTemperatureCodes[6];
extern const SensorCode kVoltageCodes[10];
extern const SensorCode kFanSpeedCodes[8];
