// The Ozu overclocking group: its header, "Ozu Overclocking" and
// "Customized ratio setting" in the overclocking settings variable.
#include "core/chains.h"
#include "core/storage.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/ozu.h"
#include "platform/platform.h"

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* OzuOverclocking = &ClassOf<OzuOverclockingItem>;
constexpr const ItemClass* CustomRatio = &ClassOf<CustomRatioItem>;

constexpr const char* const OzuOverclockingOptionNames[] = {"Auto", "Manual", nullptr, "Profile", nullptr,
                                                            "Memory EPP"};
static_assert(sizeof(OzuOverclockingOptionNames) / sizeof(OzuOverclockingOptionNames[0]) == 6);

constexpr ItemRow kOzuOverclockingItems[] = {
    {.Id = 0x090600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 1},
    {.Id = 0x09080000, .Name = "Ozu Overclocking", .Class = OzuOverclocking, .Count = 6,
     .Options = OzuOverclockingOptionNames, .Args = InVariable(OcSettingsVariable, 0x0, 2)},
    // Flags bit 26 comes from the processor at start-up.
    {.Id = 0x09060001, .Name = "Customized ratio setting", .Class = CustomRatio, .Flags = ItemFlagBit30, .Count = 4,
     .Args = InVariable(OcSettingsVariable, 0x2266, 1)},
};
static_assert(CountOf(kOzuOverclockingItems) == ItemGroupSizes[OzuOverclockingGroup]);

constexpr size_t kCustomizedRatio = 2;

static_assert(kOzuOverclockingItems[SlotOzuOverclocking - OzuOverclockingSlots].Id == 0x09080000);
static_assert(kOzuOverclockingItems[SlotCustomizedRatio - OzuOverclockingSlots].Id == 0x09060001);
static_assert(SlotCustomizedRatio == OzuOverclockingSlots + kCustomizedRatio);

}  // namespace

// The last step builds "Customized ratio setting", then marks its descriptor
// when the processor's turbo ratio limits are not programmable.
template <>
InitStep ItemStep<kOzuOverclockingItems, OzuOverclockingSlots, kCustomizedRatio>() {
  const InitStep next = BuildRowStep<kOzuOverclockingItems, OzuOverclockingSlots, kCustomizedRatio>();
  if (BoardItem* item = ItemSlot(SlotCustomizedRatio))
    if ((platform::ReadMsr(MsrPlatformInfo) & PlatformInfoProgrammableRatioLimits) == 0)
      item->Descriptor.Flags |= ItemFlagBit26;
  return next;
}

const ItemGroup kOzuOverclockingGroup = GroupOf<kOzuOverclockingItems, OzuOverclockingSlots>;

InitStep InitOzuOverclockingItems() { return ItemStep<kOzuOverclockingItems, OzuOverclockingSlots>(); }
