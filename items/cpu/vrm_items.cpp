// The voltage-regulator group: the 16 rows of the chain in build order, with
// the checks that hold the rows to the register map.
#include "core/chains.h"
#include "core/storage.h"
#include "items/cpu/vrm.h"
#include "items/cpu/vrm_map.h"

namespace {

constexpr const char* const LlcOptionNames[] = {"Level 1", "Level 2", "Level 3", "Level 4",
                                                "Level 5", "Level 6", "Level 7"};
constexpr const char* const CurrentCapabilityOptionNames[] = {"100%", "110%", "120%", "130%", "140%"};
constexpr const char* const PowerDutyOptionNames[] = {"N.Kovar", "Extreme"};
constexpr const char* const PhaseControlOptionNames[] = {"Standard", "Optimized", "Extreme"};

constexpr const ItemClass* Marker = &ClassOf<FeatureMarkerItem>;
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Cmos = &ClassOf<CmosItem>;
constexpr const ItemClass* Option = &ClassOf<VrmOptionItem>;
constexpr const ItemClass* FixedFrequency = &ClassOf<VrmFixedFrequencyItem>;

// A setting whose value is an option index; its Count is its list's length.
template <size_t N>
constexpr ItemRow OptionList(ItemId id, const char* name, const char* const (&options)[N], uint32_t offset) {
  return {.Id = id, .Name = name, .Class = Option, .Count = N, .Options = options,
          .Args = InVariable(OcSettingsVariable, offset, 1)};
}

constexpr ItemRow Switch(ItemId id, const char* name, uint32_t offset) {
  return {.Id = id, .Name = name, .Class = Option, .Step = 1, .Count = 2,
          .Args = InVariable(OcSettingsVariable, offset, 1)};
}

// 25 to 50 in steps of 5, exchanged as the index 0 to 5.
constexpr ItemRow FixedFrequencyRow(ItemId id, const char* name, uint32_t offset) {
  return {.Id = id, .Name = name, .Class = FixedFrequency, .Default = 30, .Base = 25, .Step = 5, .Count = 6,
          .Args = InVariable(OcSettingsVariable, offset, 2)};
}

constexpr ItemRow kVrmItems[] = {
    {.Id = 0x0E0A0011, .Name = "ICPU Value", .Class = Marker},
    {.Id = 0x0E020012, .Name = "VCPU Value", .Class = Marker},
    {.Id = 0x0E0B0013, .Name = "PCPU Value", .Class = Marker},
    {.Id = 0x0E0600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 3},
    {.Id = 0x0E0600A1, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x5B, 0x01, 4)},  // VrmCmosFlag
    OptionList(0x0E080020, "CPU Load-line Calibration", LlcOptionNames, 0x2377),
    OptionList(0x0E080021, "CPU Current Capability", CurrentCapabilityOptionNames, 0x2378),
    Switch(0x0E070022, "CPU VRM Switching Frequency", 0x2379),
    FixedFrequencyRow(0x0E010025, "Fixed CPU VRM Switching Frequency", 0x237A),
    Switch(0x0E070023, "VRM Spread Spectrum", 0x237C),
    OptionList(0x0E080024, "CPU Power Duty Control", PowerDutyOptionNames, 0x237E),
    OptionList(0x0E080026, "CPU Power Phase Control", PhaseControlOptionNames, 0x237F),
    OptionList(0x0E08002A, "CPU Graphics Load-line Calibration", LlcOptionNames, 0x2383),
    OptionList(0x0E08002B, "CPU Graphics Current Capability", CurrentCapabilityOptionNames, 0x2384),
    Switch(0x0E070072, "CPU Graphics Switching Frequency", 0x2385),
    FixedFrequencyRow(0x0E010075, "Fixed CPU Graphics VRM Switching Frequency", 0x2386),
};
static_assert(CountOf(kVrmItems) == ItemGroupSizes[VrmGroup]);

static_assert(kVrmItems[3].Id == 0x0E0600A0, "the group's header is its fourth item");
static_assert(kVrmItems[SlotVrmCmosFlag - VrmSlots].Id == 0x0E0600A1);

// Class rows compared by name: a compile-time comparison of class pointers is
// beyond GCC's sanitizer build. The firmware image, which clang builds, has no
// class names and compares the pointers.
constexpr bool SameClass(const ItemClass* a, const ItemClass* b) {
#if TORVANE_CLASS_NAMES
  const char* x = a->Name;
  const char* y = b->Name;
  while (*x && *x == *y) ++x, ++y;
  return *x == *y;
#else
  return a == b;
#endif
}

// Each item of a class finds its setting in that class's register map, each
// setting serves exactly one item, and a setting with codes has exactly as
// many as its item has values, so every index the descriptor offers has a
// code and no Set can read past a table.
template <size_t N>
constexpr bool RowsServeTheirItems(const VrmRegisterRow (&rows)[N], const ItemClass* cls) {
  size_t served = 0;
  for (const ItemRow& item : kVrmItems) {
    if (!SameClass(item.Class, cls)) continue;
    const size_t i = VrmRowIndex(rows, item.Id);
    if (i == N) return false;
    if (rows[i].Write == VrmWrite::Codes && rows[i].Count != item.Count) return false;
    ++served;
  }
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < i; ++j)
      if (rows[i].Id == rows[j].Id) return false;
  return served == N;
}
static_assert(RowsServeTheirItems(VrmOptionRows, Option));
static_assert(RowsServeTheirItems(VrmFixedFrequencyRows, FixedFrequency));
static_assert(SpreadSpectrumOffIndex < sizeof(VrmFrequencyCodes) / sizeof(VrmFrequencyCodes[0]));

}  // namespace

const ItemGroup kVrmGroup = GroupOf<kVrmItems, VrmSlots>;

InitStep InitVrmItems() { return ItemStep<kVrmItems, VrmSlots>(); }
