// The turbo-profile item "Set Turbo Profile". Built once, it finds the
// running processor in the turbo model tables and loads the apply tables
// with that processor's level-3 rows; its Get reports whether a row was
// found, and its Set applies profile A, profile B or the defaults to the
// eleven targets and then sets the settings that go with a profile.
#pragma once

#include <stdint.h>

#include "core/item.h"
#include "items/cpu/turbo_tables.h"

// The request word of the turbo-profile Set.
inline constexpr uint32_t StepDownFlag = 1u << 31;        // lower the level, reload both tables
inline constexpr uint32_t ReloadDefaultsFlag = 1u << 30;  // only without StepDownFlag
inline constexpr uint32_t ProfileSelectorMask = 0xF;
inline constexpr uint32_t ProfileSelectorA = 1;
inline constexpr uint32_t ProfileSelectorB = 2;  // any other selector applies the defaults

// The level the item starts at; the model rows hold levels 3, 2 and 1.
inline constexpr uint16_t TopProfileLevel = 3;

class TurboProfileItem : public BoardItem {
 public:
  explicit TurboProfileItem(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;  // GetByteValue of Supported
  void Set(ItemRequest& request) override;  // ApplyTurboProfile

  uint8_t Supported = 0;  // fixed once built
  // Lowered by each step-down, modulo 65536; nothing raises it.
  uint16_t ProfileLevel = TopProfileLevel;
  TurboApplyTable* TableA = nullptr;
  TurboApplyTable* TableB = nullptr;
};

// Reports status 1 whatever the items it sets report, 0 only when the
// controller did not take the clearing of its turbo state (the items are set
// all the same). Hands the caller's request on to every target and follow-up
// setting (the value rewritten and StoreFlag ORed in before each), so the
// caller gets back the last value set.
void ApplyTurboProfile(TurboProfileItem& item, ItemRequest& request);

// Patch the catch-all row's ratios T5 to T9 of one apply table with the
// overclocking CMOS ratios, plus a boost by level, when the processor's
// turbo ratio limits are programmable. An absent CMOS item leaves its
// entry as it was.
void FillTurboRatiosA(uint16_t level);
void FillTurboRatiosB(uint16_t level);

// The default values into both apply tables.
void ResetTurboTables();
