// The protocol operations. Each sensor read builds a cleared request on its
// stack and calls the Get of the one item its code names; an absent item or
// an unknown code answers 0.
#include "core/protocol.h"

#include "core/item.h"

namespace {

template <uint32_t N>
uint32_t ReadSensor(const SensorCode (&codes)[N], uint16_t code) {
  for (const SensorCode& entry : codes) {
    if (entry.Code != code) continue;
    BoardItem* item = ItemSlot(entry.Slot);
    if (!item) return 0;
    ItemRequest request = {};
    item->Get(request);
    return request.Value;
  }
  return 0;
}

uint32_t EFIAPI GetTemperature(uint16_t code) { return ReadSensor(kTemperatureCodes, code); }
uint32_t EFIAPI GetVoltage(uint16_t code) { return ReadSensor(kVoltageCodes, code); }
uint32_t EFIAPI GetFanSpeed(uint16_t code) { return ReadSensor(kFanSpeedCodes, code); }

void EFIAPI SetTurboProfile(uint32_t word) {
  SetThroughSlot(SlotSetTurboProfile, word);
}

// A null pointer gets nothing written: a bad argument must never crash the
// firmware that called us.
void EFIAPI GetTurboProfile(uint8_t* supported) {
  if (!supported) return;
  BoardItem* item = ItemSlot(SlotSetTurboProfile);
  if (!item) {
    *supported = 0;
    return;
  }
  ItemRequest request = {};
  item->Get(request);
  *supported = static_cast<uint8_t>(request.Value);
}

uint32_t EFIAPI EchoByte(uint8_t value) { return value; }

}  // namespace

constinit BoardItemProtocol ProtocolInterfaceTable = {
    GetTemperature, GetVoltage, GetFanSpeed, SetTurboProfile, GetTurboProfile, EchoByte,
};
