// The protocol operations. Each sensor read builds a cleared request on its
// stack and calls the Get of the one item its code names; an absent item or
// an unknown code answers 0.
#include "core/protocol.h"

#include "core/item.h"

// Slot of the hardware-monitor item built at chain step n.
static constexpr SlotIndex Monitor(uint16_t step) { return static_cast<SlotIndex>(HardwareMonitorSlots + step); }

constexpr SensorCode kTemperatureCodes[6] = {
    {0x17F8, Monitor(2), 0x06030012},  // "CPU"
    {0x17FA, Monitor(3), 0x06030014},  // "MotherBoard"
    {0x1830, Monitor(5), 0x06030030},  // "T_Sensor"
    {0x192D, Monitor(6), 0x06030032},  // "EXT_Sensor1"
    {0x192F, Monitor(7), 0x06030034},  // "EXT_Sensor2"
    {0x1931, Monitor(8), 0x06030036},  // "EXT_Sensor3"
};

constexpr SensorCode kVoltageCodes[10] = {
    {0x180C, Monitor(17), 0x06020011},  // "CPU Core Voltage"
    {0x180E, Monitor(20), 0x06020063},  // "+3.3V"
    {0x1810, Monitor(19), 0x06020062},  // "+5V"
    {0x1812, Monitor(18), 0x06020061},  // "+12V"
    {0x1814, Monitor(22), 0x06020070},  // "PCH Core Voltage"
    {0x1817, Monitor(25), 0x06020072},  // "CPU Graphics Voltage"
    {0x181A, Monitor(23), 0x06020065},  // "CPU System Agent Voltage"
    {0x181D, Monitor(21), 0x0602006D},  // "CPU VCCIO Voltage"
    {0x181F, Monitor(24), 0x0602006E},  // "DRAM Voltage"
    {0x1828, Monitor(26), 0x06020071},  // "CPU Standby Voltage"
};

constexpr SensorCode kFanSpeedCodes[8] = {
    {0x17FC, Monitor(9), 0x06040013},   // "CPU fan"
    {0x17FE, Monitor(10), 0x06040073},  // "Chassis fan 1"
    {0x1800, Monitor(11), 0x06040083},  // "Chassis fan 2"
    {0x1802, Monitor(13), 0x06040023},  // "CPU_OPT"
    {0x1804, Monitor(14), 0x060400E2},  // "Extension fan 1"
    {0x1806, Monitor(15), 0x060400E3},  // "Extension fan 2"
    {0x1808, Monitor(16), 0x060400E4},  // "Extension fan 3"
    {0x180A, Monitor(12), 0x060400A3},  // "AIO PUMP"
};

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
  BoardItem* item = ItemSlot(SlotSetTurboProfile);
  if (!item) return;
  ItemRequest request = {};
  request.Value = word;
  request.Flags = StoreFlag;
  item->Set(request);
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
