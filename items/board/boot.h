// The boot group's one class of its own: "Enter Bios Setting", a switch that
// accepts any value and does nothing with it.
#pragma once

#include "core/item.h"

class EnterBiosSettingItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // UnsupportedGetSet
  void Set(ItemRequest& request) override;  // AcceptGetSet
};
