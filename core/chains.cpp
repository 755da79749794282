// RunInitChains: the twelve chains in their fixed order. The overclocking
// chain must run before the performance chain, whose turbo-profile item reads
// overclocking CMOS items while it is built.
#include "core/chains.h"

namespace {
constexpr InitStep (*const kInitChains[])() = {
    InitGeneralItems,
    InitOverclockingItems,
    InitFanControlItems,
    InitTuneProfileItems,
    InitHardwareMonitorItems,
    InitOzuOverclockingItems,
    InitBootItems,
    InitPerformanceItems,
    InitVrmItems,
    InitDeviceItems,
    InitGamingLedItems,
    InitGroup15Items,
};
}  // namespace

const ItemGroup* const kItemGroups[] = {
    &kGeneralGroup,
    &kOverclockingGroup,
    &kFanControlGroup,
    &kTuneProfileGroup,
    &kHardwareMonitorGroup,
    &kOzuOverclockingGroup,
    &kBootGroup,
    &kPerformanceGroup,
    &kVrmGroup,
    &kDeviceGroup,
    &kGamingLedGroup,
    &kGroup15Group,
};
const uint32_t kItemGroupCount = sizeof(kItemGroups) / sizeof(kItemGroups[0]);

void RunInitChains() {
  for (auto head : kInitChains)
    for (InitStep step = head(); step.Run;) step = step.Run();
}
