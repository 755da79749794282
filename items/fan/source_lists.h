// The fans' temperature-source lists: seven data-only list items, and the
// multi-source switch that stores a fan's list and programs it into the
// hardware monitor and the embedded controller.
#pragma once

#include <stdint.h>

#include "core/item.h"
#include "core/slots.h"

inline constexpr uint32_t SourceListEnd = 0xFFFFFFFFu;  // terminator and empty mark
inline constexpr uint8_t SourceListRoom = 10;           // entries, terminator included
inline constexpr uint8_t SourceListMax = SourceListRoom - 1;

// The seven lists follow one another in the fan-control chain.
inline constexpr SlotIndex FanSourceListSlots = FanControlSlots + 16;
inline constexpr uint8_t FanSourceListCount = 7;

class FanSourceListItem : public StatusOnlyItem {
 public:
  explicit FanSourceListItem(const ItemDescriptor& descriptor);

  uint8_t SourceCount = 0;  // never above SourceListMax
  uint32_t Sources[SourceListRoom];
};

// The list item in slot FanSourceListSlots + index, or null.
FanSourceListItem* FanSourceList(uint8_t index);

class MultiSourceSwitchItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // MultiSourceSwitchGet
  void Set(ItemRequest& request) override;  // MultiSourceSwitchSet
};

void MultiSourceSwitchGet(ItemRequest& request);
void MultiSourceSwitchSet(ItemRequest& request);

// Programs one source, or with MultiSourceMarker the three given apart, for
// a fan channel. False when a controller transaction timed out (the rest is
// programmed all the same); a channel without a row programs nothing.
bool ApplyFanTemperatureSource(ItemId source, uint8_t channel, ItemId s1, ItemId s2, ItemId s3);
