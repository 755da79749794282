#include "core/catalogue.h"

#include "core/arena.h"

void BuildItem(const ItemRow& row, SlotIndex slot) {
  const ItemDescriptor descriptor = {row.Id,    row.Name,  row.Flags,   row.Default, row.Base,
                                     row.Step,  row.Count, row.Options, row.Min,     row.Max};
  void* place = ArenaReserve(row.Class->Size);
  gItemSlots[slot] = place ? row.Class->Construct(place, descriptor, row.Args) : nullptr;
}
