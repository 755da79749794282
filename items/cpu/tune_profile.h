// The tune-profile items: "Extreme Tune profile setting", whose Get answers
// the core-voltage adjustment for a number by the processor's threshold
// table, and "Aggressive Tune profile setting", which answers a constant.
#pragma once

#include <stdint.h>

#include "core/item.h"

// The two items share the class and are told apart by their ItemId.
inline constexpr ItemId ExtremeTuneProfile = 0x05060003;
inline constexpr ItemId AggressiveTuneProfile = 0x05060007;

// Room the caller gives the Extreme item's block: three {ItemId, value} pairs.
inline constexpr uint32_t TuneAdjustBlockSize = 24;

class TuneProfileItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;  // AcceptGetSet
};
