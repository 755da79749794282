// The Ozu overclocking group's classes: the overclocking mode, which reads
// as "Manual" whenever the overclocking group's core voltage field is set,
// and the customized ratio setting, whose Set clears turbo ratios of the
// performance group and marks that tuning values changed.
#pragma once

#include <stdint.h>

#include "core/storage.h"

// Position of "Manual" in the mode's option list.
inline constexpr uint32_t OzuModeManual = 1;

// The 2-byte mode at offset 0 of the overclocking settings variable, read
// as "Manual" while item 0x03FF0030 holds a non-zero value.
class OzuOverclockingItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;  // SetReportOk
};

// Values of "Customized ratio setting" that its Set treats apart.
inline constexpr uint32_t CustomRatioUnchanged = 0xFF;     // stores and clears nothing
inline constexpr uint32_t CustomRatioSingleRatio = 1;      // clears 0x0B24FF11
inline constexpr uint32_t CustomRatioPerCoreRatios = 2;    // clears 0x0B24FF03 to 0x0B24FF06
// What its Get reports, whatever the stored byte holds.
inline constexpr uint32_t CustomRatioReported = 2;

class CustomRatioItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};
