// RunInitChains: the twelve chains in their fixed order. The overclocking
// chain must run before the performance chain, whose turbo-profile item reads
// overclocking CMOS items while it is built.
#include "core/chains.h"

namespace {
// General, overclocking, fan control, tune profiles, hardware monitor, Ozu
// overclocking, boot, performance and power saving, voltage regulator,
// devices, gaming and LED, header only; each group's chain takes its place
// here when the group is built.
constexpr InitStep (*const kInitChains[])() = {
    InitGeneralItems,
    InitTuneProfileItems,
    InitHardwareMonitorItems,
    InitPerformanceItems,
};
}  // namespace

const ItemGroup* const kItemGroups[] = {
    &kGeneralGroup,
    &kTuneProfileGroup,
    &kHardwareMonitorGroup,
    &kPerformanceGroup,
};
const uint32_t kItemGroupCount = sizeof(kItemGroups) / sizeof(kItemGroups[0]);

void RunInitChains() {
  for (auto head : kInitChains)
    for (InitStep step = head(); step.Run;) step = step.Run();
}
