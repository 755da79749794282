// The classes of the performance and power-saving group: the voltage-
// downgrade table and setting, and the power-save switch that writes fifteen
// power settings at once. Also how the processor-tuning items set another
// item, and the processors that take their core voltage in millivolts.
#pragma once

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

// "Set Power Save C-state": on or off for all fifteen power settings; it
// reads as on when "Package C State Limit" holds its on value.
class PowerSaveItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};
