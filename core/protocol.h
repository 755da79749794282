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

// Slot of the hardware-monitor item built at chain step n.
constexpr SlotIndex MonitorSlot(uint16_t step) { return static_cast<SlotIndex>(HardwareMonitorSlots + step); }

// In the header so the hardware-monitor catalogue can check at compile time
// that each slot holds the item named here.
inline constexpr SensorCode kTemperatureCodes[6] = {
    {0x17F8, MonitorSlot(2), 0x06030012},  // "CPU"
    {0x17FA, MonitorSlot(3), 0x06030014},  // "MotherBoard"
    {0x1830, MonitorSlot(5), 0x06030030},  // "T_Sensor"
    {0x192D, MonitorSlot(6), 0x06030032},  // "EXT_Sensor1"
    {0x192F, MonitorSlot(7), 0x06030034},  // "EXT_Sensor2"
    {0x1931, MonitorSlot(8), 0x06030036},  // "EXT_Sensor3"
};

inline constexpr SensorCode kVoltageCodes[10] = {
    {0x180C, MonitorSlot(17), 0x06020011},  // "CPU Core Voltage"
    {0x180E, MonitorSlot(20), 0x06020063},  // "+3.3V"
    {0x1810, MonitorSlot(19), 0x06020062},  // "+5V"
    {0x1812, MonitorSlot(18), 0x06020061},  // "+12V"
    {0x1814, MonitorSlot(22), 0x06020070},  // "PCH Core Voltage"
    {0x1817, MonitorSlot(25), 0x06020072},  // "CPU Graphics Voltage"
    {0x181A, MonitorSlot(23), 0x06020065},  // "CPU System Agent Voltage"
    {0x181D, MonitorSlot(21), 0x0602006D},  // "CPU VCCIO Voltage"
    {0x181F, MonitorSlot(24), 0x0602006E},  // "DRAM Voltage"
    {0x1828, MonitorSlot(26), 0x06020071},  // "CPU Standby Voltage"
};

inline constexpr SensorCode kFanSpeedCodes[8] = {
    {0x17FC, MonitorSlot(9), 0x06040013},   // "CPU fan"
    {0x17FE, MonitorSlot(10), 0x06040073},  // "Chassis fan 1"
    {0x1800, MonitorSlot(11), 0x06040083},  // "Chassis fan 2"
    {0x1802, MonitorSlot(13), 0x06040023},  // "CPU_OPT"
    {0x1804, MonitorSlot(14), 0x060400E2},  // "Extension fan 1"
    {0x1806, MonitorSlot(15), 0x060400E3},  // "Extension fan 2"
    {0x1808, MonitorSlot(16), 0x060400E4},  // "Extension fan 3"
    {0x180A, MonitorSlot(12), 0x060400A3},  // "AIO PUMP"
};
