// RunInitChains: the twelve chains in their fixed order. The overclocking
// chain must run before the performance chain, whose turbo-profile item reads
// overclocking CMOS items while it is built.
#include "core/chains.h"

constexpr InitChain kInitChains[ItemGroupCount] = {
    {InitGeneralItems, &kGeneralGroup},
    {InitOverclockingItems, &kOverclockingGroup},
    {InitFanControlItems, &kFanControlGroup},
    {InitTuneProfileItems, &kTuneProfileGroup},
    {InitHardwareMonitorItems, &kHardwareMonitorGroup},
    {InitOzuOverclockingItems, &kOzuOverclockingGroup},
    {InitBootItems, &kBootGroup},
    {InitPerformanceItems, &kPerformanceGroup},
    {InitVrmItems, &kVrmGroup},
    {InitDeviceItems, &kDeviceGroup},
    {InitGamingLedItems, &kGamingLedGroup},
    {InitGroup15Items, &kGroup15Group},
};
// A row left out would leave the last chain empty.
static_assert(kInitChains[ItemGroupCount - 1].Head == &InitGroup15Items);

void RunInitChains() {
  for (const InitChain& chain : kInitChains)
    for (InitStep step = chain.Head(); step.Run;) step = step.Run();
}
