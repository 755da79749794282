// The power-save switch over the fifteen power settings.
#include "core/slots.h"
#include "items/cpu/performance.h"

// Fifteen writes, each its own read and rewrite of its variable; the
// caller's flags do not matter.
void PowerSaveItem::Set(ItemRequest& request) {
  const bool on = request.Value != 0;
  for (size_t n = 0; n < PowerSettingCount; ++n)
    SetThroughSlot(static_cast<SlotIndex>(FirstPowerSettingSlot + n),
                   on ? PowerSettings[n].On : PowerSettings[n].Off);
  request.Status = StatusOk;
}

void PowerSaveItem::Get(ItemRequest& request) {
  ItemRequest local = {};
  if (BoardItem* limit = ItemSlot(static_cast<SlotIndex>(FirstPowerSettingSlot + PackageCStateLimit)))
    limit->Get(local);
  request.Value = local.Value == PowerSettings[PackageCStateLimit].On ? 1 : 0;
  request.Status = StatusOk;
}
