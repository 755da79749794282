// The gaming and LED group, which has no header: "Pelmora function" and the
// RGB LED switch in "SetupLedData".
#include "core/chains.h"
#include "core/storage.h"

namespace {

constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* NoOp = &ClassOf<NoOpItem>;

constexpr ItemRow kGamingLedItems[] = {
    {.Id = 0x13060010, .Name = "Pelmora function", .Class = NoOp, .Flags = ItemFlagBit29},
    {.Id = 0x13060040, .Name = "RGB LED Switch", .Class = Variable, .Default = 1, .Step = 1, .Count = 2,
     .Args = InVariable(SetupLedDataVariable, 0, 1)},
};
static_assert(CountOf(kGamingLedItems) == ItemGroupSizes[GamingLedGroup]);

}  // namespace

const ItemGroup kGamingLedGroup = GroupOf<kGamingLedItems, GamingLedSlots>;

InitStep InitGamingLedItems() { return ItemStep<kGamingLedItems, GamingLedSlots>(); }
