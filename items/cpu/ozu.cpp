// The Ozu overclocking group: its header, "Ozu Overclocking" and
// "Customized ratio setting" in the overclocking settings variable, and
// their operations, which reach items of other groups through their slots.
#include "items/cpu/ozu.h"

#include "core/chains.h"
#include "items/cpu/overclocking.h"
#include "platform/platform.h"

namespace {

template <size_t N>
void ClearRatios(const SlotIndex (&slots)[N]) {
  for (const SlotIndex slot : slots) SetThroughSlot(slot, 0);
}

constexpr SlotIndex kSingleRatio[] = {SlotItem0B24FF11};
constexpr SlotIndex kPerCoreRatios[] = {SlotItem0B24FF03, SlotItem0B24FF04, SlotItem0B24FF05, SlotItem0B24FF06};

}  // namespace

// The core voltage field is read first, through its own item and cache; an
// absent item counts as 0.
void OzuOverclockingItem::Get(ItemRequest& request) {
  ItemRequest voltage = {};
  if (BoardItem* item = ItemSlot(SlotItem03FF0030)) item->Get(voltage);
  GetWithoutDefaultStatus(*this, request);
  if (request.Status != StatusFailed && voltage.Value != 0) request.Value = OzuModeManual;
}

void OzuOverclockingItem::Set(ItemRequest& request) { SetReportOk(*this, request); }

void CustomRatioItem::Get(ItemRequest& request) {
  request.Value = CustomRatioReported;
  request.Status = StatusOk;
}

// The ratios are cleared and the marker set whether or not the value was to
// be stored. The marker is set through the caller's own request, which the
// caller gets back with Value 1 and StoreFlag. The status is the store's:
// StatusFailed when a value to be stored did not reach it.
void CustomRatioItem::Set(ItemRequest& request) {
  const uint32_t mode = request.Value;
  if (mode == CustomRatioUnchanged) {
    request.Status = StatusOk;
    return;
  }
  SetReportOk(*this, request);
  const uint32_t stored = request.Status;
  if (mode == CustomRatioSingleRatio)
    ClearRatios(kSingleRatio);
  else if (mode == CustomRatioPerCoreRatios)
    ClearRatios(kPerCoreRatios);
  else
    return;
  request.Flags |= StoreFlag;
  request.Value = 1;
  if (BoardItem* marker = ItemSlot(SlotTuningChangeMarker)) marker->Set(request);
  request.Status = stored;
}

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

static_assert(sizeof(kOzuOverclockingItems) / sizeof(kOzuOverclockingItems[0]) == 3);
static_assert(kOzuOverclockingItems[SlotOzuOverclocking - OzuOverclockingSlots].Id == 0x09080000);
static_assert(kOzuOverclockingItems[SlotCustomizedRatio - OzuOverclockingSlots].Id == 0x09060001);
static_assert(SlotCustomizedRatio == OzuOverclockingSlots + kCustomizedRatio);

}  // namespace

// The last step builds "Customized ratio setting", then marks its descriptor
// when the processor's turbo ratio limits are not programmable.
template <>
InitStep ItemStep<kOzuOverclockingItems, OzuOverclockingSlots, kCustomizedRatio>() {
  BuildItem(kOzuOverclockingItems[kCustomizedRatio], SlotCustomizedRatio);
  if (BoardItem* item = ItemSlot(SlotCustomizedRatio))
    if ((platform::ReadMsr(MsrPlatformInfo) & PlatformInfoProgrammableRatioLimits) == 0)
      item->Descriptor.Flags |= ItemFlagBit26;
  return {nullptr};
}

const ItemGroup kOzuOverclockingGroup = GroupOf<kOzuOverclockingItems, OzuOverclockingSlots>;

InitStep InitOzuOverclockingItems() { return ItemStep<kOzuOverclockingItems, OzuOverclockingSlots>(); }
