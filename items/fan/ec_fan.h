// The extension fans' settings that go straight into the embedded
// controller (weighted curve, fan-off, step units, RPM mode and tolerance),
// and the GPU temperature the fan control may take as a source. None keeps a
// value; each Set writes the controller at once.
#pragma once

#include <stdint.h>

#include "core/item.h"

// Word 0 of the block names the extension fan.
inline constexpr uint32_t ExtFan1Selector = 0xE0;
inline constexpr uint32_t ExtFan3Selector = 0xE2;

class WeightedFanCurveItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // WeightedFanCurveSet
};

class FanOffItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // AcceptGetSet
  void Set(ItemRequest& request) override;  // FanOffSet
};

class EcFanStepUpItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // EcFanStepUpSet
};

class EcFanStepDownItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // EcFanStepDownSet
};

class EcFanRpmModeItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // EcFanRpmModeSet
};

class EcFanRpmToleranceItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // EcFanRpmToleranceSet
};

class GpuTemperatureItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // GpuTemperatureSet
};

// A Set whose block is shorter than the words it reads answers StatusFailed
// and writes nothing to the controller.
void WeightedFanCurveSet(ItemRequest& request);
void FanOffSet(ItemRequest& request);
void EcFanStepUpSet(ItemRequest& request);
void EcFanStepDownSet(ItemRequest& request);
void EcFanRpmModeSet(ItemRequest& request);
void EcFanRpmToleranceSet(ItemRequest& request);
void GpuTemperatureSet(ItemRequest& request);
