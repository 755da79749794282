// The initialisation chains, one per item group, and the order they run in.
#pragma once

#include "core/catalogue.h"

// Head steps; each group's catalogue supplies its own.
InitStep InitGeneralItems();
InitStep InitOverclockingItems();
InitStep InitFanControlItems();
InitStep InitTuneProfileItems();
InitStep InitHardwareMonitorItems();
InitStep InitOzuOverclockingItems();
InitStep InitBootItems();
InitStep InitPerformanceItems();
InitStep InitVrmItems();
InitStep InitDeviceItems();
InitStep InitGamingLedItems();
InitStep InitGroup15Items();

// Each group's rows, supplied by its catalogue.
extern const ItemGroup kGeneralGroup;
extern const ItemGroup kOverclockingGroup;
extern const ItemGroup kFanControlGroup;
extern const ItemGroup kTuneProfileGroup;
extern const ItemGroup kHardwareMonitorGroup;
extern const ItemGroup kOzuOverclockingGroup;
extern const ItemGroup kBootGroup;
extern const ItemGroup kPerformanceGroup;
extern const ItemGroup kVrmGroup;
extern const ItemGroup kDeviceGroup;
extern const ItemGroup kGamingLedGroup;
extern const ItemGroup kGroup15Group;

// A chain: its head step and the group whose rows it builds.
struct InitChain {
  InitStep (*Head)();
  const ItemGroup* Group;
};

// The twelve chains in the order RunInitChains runs them, indexed by
// ItemGroupIndex.
extern const InitChain kInitChains[ItemGroupCount];

void RunInitChains();
