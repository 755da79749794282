// The tune-profile group: its header and the two tune-profile settings.
#include "core/chains.h"
#include "items/cpu/tune_profile.h"

namespace {

// Builds the three-row tune-profile table and hands it out as a group and as an init step, both
// starting at TuneProfileSlots.
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* TuneProfile = &ClassOf<TuneProfileItem>;

// Both settings share one class, so the Id alone decides which answer TuneProfileItem::Get gives.
constexpr ItemRow kTuneProfileItems[] = {
    {.Id = 0x050600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 1},
    {.Id = ExtremeTuneProfile, .Name = "Extreme Tune profile setting", .Class = TuneProfile},
    {.Id = AggressiveTuneProfile, .Name = "Aggressive Tune profile setting", .Class = TuneProfile},
};
static_assert(CountOf(kTuneProfileItems) == ItemGroupSizes[TuneProfileGroup]);

}  // namespace

const ItemGroup kTuneProfileGroup = GroupOf<kTuneProfileItems, TuneProfileSlots>;

InitStep InitTuneProfileItems() { return ItemStep<kTuneProfileItems, TuneProfileSlots>(); }
