/*
 * Holds the slot table and sets an item through it; the item's answer comes back in the request's
 * Status.
 */
#include "core/slots.h"

#include "core/item.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit BoardItem* gItemSlots[ItemSlotCount] = {};

uint32_t SetThroughSlot(SlotIndex slot, uint32_t value) {
  BoardItem* item = ItemSlot(slot);
  if (!item) return StatusOk;
  ItemRequest request = {};
  request.Value = value;
  request.Flags = StoreFlag;
  item->Set(request);
  return request.Status;
}
