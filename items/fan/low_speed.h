// The low-speed fan switches: per fan two chipset GPIO pads, a fan
// controller in a hardware-monitor bank and a fan of the embedded controller,
// driven by an 18-byte record that forces, releases or lets a temperature
// threshold pick the hot or the cool curve.
#pragma once

#include <stdint.h>

#include "core/item.h"
#include "hw/sio_hwm.h"

struct __attribute__((packed)) LowSpeedRecord {
  uint8_t Mode;      // LowSpeedForced, LowSpeedAutomatic, LowSpeedReleased
  uint8_t SubMode;   // forced: 0 both pads low, 1 both high
  uint8_t HotCurve[HwmFanCurvePoints];  // HotCurve[0] is also the threshold, whole degrees
  uint8_t CoolCurve[HwmFanCurvePoints];
};
static_assert(sizeof(LowSpeedRecord) == 18);

inline constexpr uint8_t LowSpeedForced = 0;
inline constexpr uint8_t LowSpeedAutomatic = 1;
inline constexpr uint8_t LowSpeedReleased = 2;

class LowSpeedSwitchItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // LowSpeedSwitchGet
  void Set(ItemRequest& request) override;  // LowSpeedSwitchSet

  uint8_t LastMode = 0;
  uint8_t LastSubMode = 0;
};

void LowSpeedSwitchGet(LowSpeedSwitchItem& item, ItemRequest& request);
void LowSpeedSwitchSet(LowSpeedSwitchItem& item, ItemRequest& request);
