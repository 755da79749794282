// Three small groups: boot (its header, "Enter Bios Setting", the fast-boot
// option and the boot mode after G3 in "Setup"), gaming and LED (no header:
// "Pelmora function" and the RGB LED switch in "SetupLedData"), and group
// 0x15, which holds only its header.
#include "items/board/boot.h"

#include "core/chains.h"
#include "core/storage.h"

void EnterBiosSettingItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EnterBiosSettingItem::Set(ItemRequest& request) { AcceptGetSet(request); }

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* EnterBiosSetting = &ClassOf<EnterBiosSettingItem>;
constexpr const ItemClass* NoOp = &ClassOf<NoOpItem>;

// The stored byte is the index of the chosen name.
constexpr const char* const FastBootOptions[] = {"Disabled", "Auto"};
// The ACPI mechanical-off state that follows a loss of power.
constexpr const char* const BootAfterPowerLossOptions[] = {"Normal Boot", "Fast Boot"};

constexpr ItemRow kBootItems[] = {
    {.Id = 0x100600A0, .Class = Constant, .Flags = ItemFlagBit30},
    {.Id = 0x10070002, .Name = "Enter Bios Setting", .Class = EnterBiosSetting, .Step = 1, .Count = 2},
    {.Id = 0x10080003, .Name = "Fast Boot", .Class = Variable, .Count = CountOf(FastBootOptions),
     .Options = FastBootOptions, .Args = InVariable(SetupVariable, 0xF33, 1)},
    {.Id = 0x10080004, .Name = "Boot mode afer G3", .Class = Variable, .Count = CountOf(BootAfterPowerLossOptions),
     .Options = BootAfterPowerLossOptions, .Args = InVariable(SetupVariable, 0x1001, 1)},
};
static_assert(CountOf(kBootItems) == ItemGroupSizes[BootGroup]);

constexpr ItemRow kGamingLedItems[] = {
    {.Id = 0x13060010, .Name = "Pelmora function", .Class = NoOp, .Flags = ItemFlagBit29},
    {.Id = 0x13060040, .Name = "RGB LED Switch", .Class = Variable, .Default = 1, .Step = 1, .Count = 2,
     .Args = InVariable(SetupLedDataVariable, 0, 1)},
};
static_assert(CountOf(kGamingLedItems) == ItemGroupSizes[GamingLedGroup]);

constexpr ItemRow kGroup15Items[] = {
    {.Id = 0x150600A0, .Class = Constant, .Flags = ItemFlagBit30},
};
static_assert(CountOf(kGroup15Items) == ItemGroupSizes[Group15Group]);

}  // namespace

const ItemGroup kBootGroup = GroupOf<kBootItems, BootSlots>;
const ItemGroup kGamingLedGroup = GroupOf<kGamingLedItems, GamingLedSlots>;
const ItemGroup kGroup15Group = GroupOf<kGroup15Items, Group15Slots>;

InitStep InitBootItems() { return ItemStep<kBootItems, BootSlots>(); }
InitStep InitGamingLedItems() { return ItemStep<kGamingLedItems, GamingLedSlots>(); }
InitStep InitGroup15Items() { return ItemStep<kGroup15Items, Group15Slots>(); }
