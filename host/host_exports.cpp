#include "host/host_exports.h"

#include "core/arena.h"
#include "core/chains.h"

extern "C" __attribute__((visibility("default"))) const HostExports* TorvaneHostExports() {
  static HostSlot slots[ItemSlotCount];
  static HostExports exports;
  uint32_t n = 0;
  for (uint32_t g = 0; g < kItemGroupCount; ++g) {
    const ItemGroup& group = *kItemGroups[g];
    for (uint16_t i = 0; i < group.Count && n < ItemSlotCount; ++i) {
      const SlotIndex index = static_cast<SlotIndex>(group.Base + i);
      const ItemRow& row = group.Rows[i];
      slots[n++] = {row.Id,
                    index,
                    &gItemSlots[index],
                    row.Class->Size,
                    row.Class->Name,
                    row.Args.Variable ? row.Args.Variable->Name : nullptr,
                    row.Args.Offset,
                    row.Args.Size};
    }
  }
  exports = {slots, n, &gArenaUsed, ArenaCapacity, ItemArena};
  return &exports;
}
