/*
 * Flattens the item groups of the init chains into one static table, refilled from its first entry
 * on each call, and hands it out with the arena's counter and bounds.
 */
#include "host/host_exports.h"

#include "core/arena.h"
#include "core/chains.h"

extern "C" __attribute__((visibility("default"))) const HostExports* TorvaneHostExports() {
  static HostSlot slots[ItemSlotCount];
  static HostExports exports;
  uint32_t n = 0;
  for (const InitChain& chain : kInitChains) {
    const ItemGroup& group = *chain.Group;
    for (uint16_t i = 0; i < group.Count && n < ItemSlotCount; ++i) {
      const SlotIndex index = static_cast<SlotIndex>(group.Base + i);
      const ItemArgs& args = group.ArgsAt(i);
      // Stores the address of the item's slot, not its content, so a later change to the slot
      // shows without another call.
      slots[n++] = {group.DescriptorAt(i).Id,
                    index,
                    &gItemSlots[index],
                    group.ClassAt(i).Size,
                    group.ClassAt(i).Name,
                    args.Variable ? args.Variable->Name : nullptr,
                    args.Offset,
                    args.Size};
    }
  }
  exports = {slots, n, &gArenaUsed, ArenaCapacity, ItemArena};
  return &exports;
}
