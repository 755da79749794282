// The boot group: its header, "Enter Bios Setting", the fast-boot option and
// the boot mode after G3 in "Setup".
#include "core/chains.h"
#include "core/storage.h"
#include "items/board/boot.h"

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* EnterBiosSetting = &ClassOf<EnterBiosSettingItem>;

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

}  // namespace

const ItemGroup kBootGroup = GroupOf<kBootItems, BootSlots>;

InitStep InitBootItems() { return ItemStep<kBootItems, BootSlots>(); }
