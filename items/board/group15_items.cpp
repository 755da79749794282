// Group 0x15, which holds only its header.
#include "core/chains.h"

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;

constexpr ItemRow kGroup15Items[] = {
    {.Id = 0x150600A0, .Class = Constant, .Flags = ItemFlagBit30},
};
// The header row is counted too, so the group's size must be 1.
static_assert(CountOf(kGroup15Items) == ItemGroupSizes[Group15Group]);

}  // namespace

const ItemGroup kGroup15Group = GroupOf<kGroup15Items, Group15Slots>;

// Takes the same rows and first slot as kGroup15Group; change both together.
InitStep InitGroup15Items() { return ItemStep<kGroup15Items, Group15Slots>(); }
