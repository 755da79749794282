#include "core/catalogue.h"

#include "core/arena.h"

InitStep BuildStep(const StoredItemGroup& group, size_t index, InitStep next) {
  const StoredItemRow& row = group.Rows[index];
  const ItemClass& cls = *group.Classes[row.Class];
  void* place = ArenaReserve(cls.Size);
  gItemSlots[group.Base + index] = place ? cls.Construct(place, row.Descriptor, group.Args[row.Args]) : nullptr;
  return next;
}
