// BoardSensorMap: which registers each hardware-monitor sensor of this board
// reads, its normal range and, for a voltage, the divider in front of the
// monitor's input. Sensor objects copy their row when they are built.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"

struct SensorMapEntry {
  ItemId Id;  // 0 in the end row
  uint64_t NormalLow;   // whole degrees Celsius, RPM or millivolts
  uint64_t NormalHigh;
  uint8_t RegisterLow;   // the reading, or its low byte; an extension fan's code
  uint8_t RegisterHigh;  // high byte of a two-register reading, else 0
  uint32_t DividerReference;  // millivolts
  uint32_t DividerUpper;
  uint32_t DividerLower;
};

// Registers in hexadecimal, everything else in decimal.
inline constexpr SensorMapEntry BoardSensorMap[26] = {
    {0x06030012, 35, 75, 0x71, 0x00, 0, 0, 0},                // "CPU"
    {0x06030014, 35, 60, 0x10, 0x00, 0, 0, 0},                // "MotherBoard"
    {0x06030028, 35, 100, 0x3A, 0x00, 0, 0, 0},               // "PCH"
    {0x06030030, 35, 100, 0x3D, 0x00, 0, 0, 0},               // "T_Sensor"
    {0x06030032, 35, 100, 0x60, 0x00, 0, 0, 0},               // "EXT_Sensor1"
    {0x06030034, 35, 100, 0x61, 0x00, 0, 0, 0},               // "EXT_Sensor2"
    {0x06030036, 35, 100, 0x62, 0x00, 0, 0, 0},               // "EXT_Sensor3"
    {0x06040013, 200, 7200, 0x3D, 0x3C, 0, 0, 0},             // "CPU fan"
    {0x06040023, 200, 7200, 0xBD, 0xBC, 0, 0, 0},             // "CPU_OPT"
    {0x06040073, 200, 7200, 0x3B, 0x3A, 0, 0, 0},             // "Chassis fan 1"
    {0x06040083, 200, 7200, 0x3F, 0x3E, 0, 0, 0},             // "Chassis fan 2"
    {0x060400E2, 300, 7200, 0x0A, 0x00, 0, 0, 0},             // "Extension fan 1"
    {0x060400E3, 300, 7200, 0x0B, 0x00, 0, 0, 0},             // "Extension fan 2"
    {0x060400E4, 300, 7200, 0x0C, 0x00, 0, 0, 0},             // "Extension fan 3"
    {0x060400A3, 200, 7200, 0x43, 0x42, 0, 0, 0},             // "AIO PUMP"
    {0x06020011, 0, 1550, 0x00, 0x00, 0, 1000, 1000},         // "CPU Core Voltage"
    {0x06020072, 0, 2000, 0x0D, 0x00, 0, 1000, 1000},         // "CPU Graphics Voltage"
    {0x06020063, 2970, 3630, 0x03, 0x00, 0, 34000, 34000},    // "+3.3V"
    {0x06020062, 4500, 5500, 0x01, 0x00, 0, 12000, 3000},     // "+5V"
    {0x06020061, 10800, 13200, 0x04, 0x00, 0, 11000, 1000},   // "+12V"
    {0x06020070, 700, 1800, 0x0C, 0x00, 0, 0, 1000},          // "PCH Core Voltage"
    {0x06020065, 850, 1100, 0x0B, 0x00, 0, 0, 1000},          // "CPU System Agent Voltage"
    {0x0602006D, 700, 1800, 0x0E, 0x00, 0, 0, 1000},          // "CPU VCCIO Voltage"
    {0x0602006E, 1100, 1700, 0x0A, 0x00, 0, 1000, 1000},      // "DRAM Voltage"
    {0x06020071, 850, 1050, 0x03, 0x02, 0, 0, 0},             // "CPU Standby Voltage"
    {0x00000000, 0, 0, 0x00, 0x00, 0, 0, 0},                  // end row
};

// The all-zero end row stays in the table but is never compared: the look-up
// searches the sensor rows only.
inline constexpr size_t SensorMapSearchedRows = 25;

// Index of the first row that names the item, or SensorMapSearchedRows.
constexpr size_t SensorRowIndex(ItemId id) {
  size_t i = 0;
  while (i < SensorMapSearchedRows && BoardSensorMap[i].Id != id) ++i;
  return i;
}

// The first row that names the item, or null.
inline const SensorMapEntry* FindSensorRow(ItemId id) {
  const size_t i = SensorRowIndex(id);
  return i < SensorMapSearchedRows ? &BoardSensorMap[i] : nullptr;
}
