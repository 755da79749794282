// The classes of the performance and power-saving group: the voltage-
// downgrade table and setting (items/cpu/vcore_downgrade.cpp), and the
// power-save switch that writes fifteen power settings at once
// (items/cpu/power_save.cpp). Also the processors that take their core
// voltage in millivolts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"
#include "core/slots.h"

// These two processors' core voltage is given in millivolts; every other
// takes an offset. An exact signature, stepping included.
bool TakesVcoreInMillivolts(uint32_t signature);

// Turns the voltage downgrade on: 0 at load, and set by nothing in the
// driver. While it is 0 the downgrade table is empty and the downgrade
// setting changes nothing.
extern uint8_t VcoreDowngradeEnabled;

// Room the caller gives the downgrade table.
inline constexpr uint32_t VcoreDowngradeBlockSize = 20;

// "ZOV VCORE downgrade table": a block of five words.
class VcoreDowngradeTableItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;  // AcceptGetSet
};

// "CPU voltage downgrade".
class VoltageDowngradeItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // AcceptGetSet
  void Set(ItemRequest& request) override;
};

// The power settings in the order the switch writes them: each one's value
// with power saving on and off.
struct PowerSetting {
  ItemId Id;
  uint8_t On;
  uint8_t Off;
};

inline constexpr PowerSetting PowerSettings[] = {
    {0x0B070060, 1, 0xFF},  // "Intel(R) SpeedStep(tm)"
    {0x0B070061, 1, 0xFF},  // "CPU C states"
    {0x0B070062, 6, 0xFF},  // "Package C State Limit"
    {0x0B070063, 1, 0},     // "PCI Express Native Power Management"
    {0x0B070064, 1, 0},     // "Native ASPM"
    {0x0B070065, 1, 0},     // "PCH DMI ASPM"
    {0x0B070066, 3, 0},     // "ASPM"
    {0x0B070067, 2, 0},     // "DMI Link ASPM Control"
    {0x0B070068, 3, 0},     // "PEG - ASPM"
    {0x0B070070, 0, 1},     // "Hot Plug 1"
    {0x0B070071, 0, 1},     // "Hot Plug 2"
    {0x0B070072, 0, 1},     // "Hot Plug 3"
    {0x0B070073, 0, 1},     // "Hot Plug 4"
    {0x0B070074, 0, 1},     // "Hot Plug 5"
    {0x0B070075, 0, 1},     // "Hot Plug 6"
};

inline constexpr size_t PowerSettingCount = sizeof(PowerSettings) / sizeof(PowerSettings[0]);
// The settings are rows 19 to 33, in the order the switch writes them.
inline constexpr SlotIndex FirstPowerSettingSlot = PerformanceSlots + 19;
// Power saving reads as on when this setting holds its on value.
inline constexpr size_t PackageCStateLimit = 2;

// "Set Power Save C-state": on or off for all fifteen power settings; it
// reads as on when "Package C State Limit" holds its on value.
class PowerSaveItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};
