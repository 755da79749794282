// The performance and power-saving group, in chain order: header, "System
// Performance", the voltage-downgrade items, "Set Turbo Profile", fourteen
// internal settings that the turbo profile and the tune profiles write,
// fifteen power settings and the power-save switch over them.
#include "core/chains.h"
#include "core/storage.h"
#include "items/cpu/performance.h"
#include "items/cpu/turbo_profile.h"

namespace {

// Lays out the item group as one compile-time table in which position decides the slot: row n
// belongs to slot PerformanceSlots + n. The turbo-profile and power-save code reaches these items
// by slot and never checks the id, so the static_asserts below tie slots to ids and stop the build
// when a row moves. The checked table then goes out twice, as the group and as its init step, both
// with the same first slot.
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* ByteValue = &ClassOf<ByteValueItem>;
constexpr const ItemClass* DowngradeTable = &ClassOf<VcoreDowngradeTableItem>;
constexpr const ItemClass* VoltageDowngrade = &ClassOf<VoltageDowngradeItem>;
constexpr const ItemClass* TurboProfile = &ClassOf<TurboProfileItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* RatioVariable = &ClassOf<RatioVariableItem>;
constexpr const ItemClass* PowerSave = &ClassOf<PowerSaveItem>;

// The unnamed settings and the named power settings have nothing but their
// store (and a power setting its name).
constexpr ItemRow Internal(ItemId id, const ItemClass* cls, const ItemArgs& store) {
  // Name keeps its default here. The class is a parameter because five of the fourteen internal
  // rows take RatioVariable instead of Variable.
  return {.Id = id, .Class = cls, .Args = store};
}
constexpr ItemRow Setting(ItemId id, const char* name, const ItemArgs& store) {
  return {.Id = id, .Name = name, .Class = Variable, .Args = store};
}

// Row 0 is the header, rows 5 to 18 are the internal settings, 19 to 33 the power settings and 34
// the switch over them. A row inserted before 19 shifts all of these, so the slot numbers and
// FirstPowerSettingSlot have to move with it.
constexpr ItemRow kPerformanceItems[] = {
    {.Id = 0x0B0600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 3},
    {.Id = 0x0B060001, .Name = "System Performance", .Class = ByteValue, .Flags = ItemFlagBit29},
    {.Id = 0x0B060025, .Name = "ZOV VCORE downgrade table", .Class = DowngradeTable},
    {.Id = 0x0B060023, .Name = "CPU voltage downgrade", .Class = VoltageDowngrade},
    {.Id = 0x0B060024, .Name = "Set Turbo Profile", .Class = TurboProfile, .Flags = ItemFlagBit30, .Step = 1,
     .Count = 3},
    Internal(0x0B24FF55, Variable,      InOcSettings(0x0F7C, 1)),
    Internal(0x0B24FF00, Variable,      InOcSettings(0x00D4, 1)),
    Internal(0x0B24FF16, Variable,      InOcSettings(0x00D5, 1)),
    Internal(0x0B24FF17, Variable,      InOcSettings(0x2266, 1)),
    Internal(0x0B24FF19, Variable,      InOcSettings(0x0002, 2)),
    Internal(0x0B24FF03, RatioVariable, InOcSettings(0x1EDF, 1)),
    Internal(0x0B24FF04, RatioVariable, InOcSettings(0x1F08, 1)),
    Internal(0x0B24FF05, RatioVariable, InOcSettings(0x1F31, 1)),
    Internal(0x0B24FF06, RatioVariable, InOcSettings(0x1F5A, 1)),
    Internal(0x0B24FF11, RatioVariable, InOcSettings(0x2371, 1)),
    Internal(0x0BFF0020, Variable,      InOcSettings(0x2377, 1)),
    Internal(0x0BFF0021, Variable,      InOcSettings(0x0153, 2)),
    Internal(0x0BFF0022, Variable,      InOcSettings(0x0159, 2)),
    Internal(0x0BFF0023, Variable,      InVariable(SetupVariable, 0x1040, 1)),
    Setting(0x0B070060, "Intel(R) SpeedStep(tm)",              InVariable(CpuSetupVariable, 0x04F4, 1)),
    Setting(0x0B070061, "CPU C states",                        InVariable(CpuSetupVariable, 0x04F8, 1)),
    Setting(0x0B070062, "Package C State Limit",               InVariable(CpuSetupVariable, 0x052F, 1)),
    Setting(0x0B070063, "PCI Express Native Power Management", InVariable(SetupVariable, 0x0004, 1)),
    Setting(0x0B070064, "Native ASPM",                         InVariable(SetupVariable, 0x0005, 1)),
    Setting(0x0B070065, "PCH DMI ASPM",                        InVariable(PchSetupVariable, 0x0D11, 1)),
    Setting(0x0B070066, "ASPM",                                InVariable(PchSetupVariable, 0x09A5, 1)),
    Setting(0x0B070067, "DMI Link ASPM Control",               InVariable(SaSetupVariable, 0x07F3, 1)),
    Setting(0x0B070068, "PEG - ASPM",                          InVariable(SaSetupVariable, 0x0742, 1)),
    Setting(0x0B070070, "Hot Plug 1",                          InVariable(PchSetupVariable, 0x0918, 1)),
    Setting(0x0B070071, "Hot Plug 2",                          InVariable(PchSetupVariable, 0x0919, 1)),
    Setting(0x0B070072, "Hot Plug 3",                          InVariable(PchSetupVariable, 0x091A, 1)),
    Setting(0x0B070073, "Hot Plug 4",                          InVariable(PchSetupVariable, 0x091B, 1)),
    Setting(0x0B070074, "Hot Plug 5",                          InVariable(PchSetupVariable, 0x091C, 1)),
    Setting(0x0B070075, "Hot Plug 6",                          InVariable(PchSetupVariable, 0x091D, 1)),
    {.Id = 0x0B060055, .Name = "Set Power Save C-state", .Class = PowerSave, .Flags = ItemFlagBit29},
};
static_assert(CountOf(kPerformanceItems) == ItemGroupSizes[PerformanceGroup]);

// Turns a slot back into its row: FirstPowerSettingSlot gives index 19 and so 0x0B070060. A slot
// outside the group would index past the table, which a constant expression does not allow, so the
// build fails.
constexpr ItemId RowId(SlotIndex slot) { return kPerformanceItems[slot - PerformanceSlots].Id; }
static_assert(RowId(SlotSetTurboProfile) == 0x0B060024);
static_assert(RowId(SlotItem0B24FF55) == 0x0B24FF55);
static_assert(RowId(SlotItem0B24FF19) == 0x0B24FF19);
// FillTurboRatios and ApplyTable pick the ratio items by these slots alone; with two rows swapped,
// one ratio would be written to the other's store.
static_assert(RowId(SlotCoreRatio1) == 0x0B24FF03);
static_assert(RowId(SlotCoreRatio2) == 0x0B24FF04);
static_assert(RowId(SlotCoreRatio3) == 0x0B24FF05);
static_assert(RowId(SlotCoreRatio4) == 0x0B24FF06);
static_assert(RowId(SlotSingleCoreRatio) == 0x0B24FF11);
static_assert(RowId(SlotItem0BFF0021) == 0x0BFF0021);
static_assert(RowId(SlotItem0BFF0022) == 0x0BFF0022);
static_assert(RowId(SlotItem0BFF0023) == 0x0BFF0023);

// PowerSaveItem::Set pairs entry n with slot n blindly, so a row out of order would receive its
// neighbour's value. For n = 8, row 27 must be 0x0B070068.
constexpr bool PowerSettingsAreTheirRows() {
  for (size_t n = 0; n < PowerSettingCount; ++n)
    if (RowId(static_cast<SlotIndex>(FirstPowerSettingSlot + n)) != PowerSettings[n].Id) return false;
  // PowerSaveItem::Get judges the whole switch by this one entry, index 2 and so row 21, comparing
  // its value with 6.
  return PowerSettings[PackageCStateLimit].Id == 0x0B070062;
}
// The count matters too: a sixteenth entry would reach row 34, the switch itself.
static_assert(PowerSettingCount == 15 && PowerSettingsAreTheirRows());


}  // namespace

const ItemGroup kPerformanceGroup = GroupOf<kPerformanceItems, PerformanceSlots>;

// The turbo-profile constructor may read CMOS ratios through their slots, and an empty slot leaves
// the model row's value, so those items must be in place before it runs.
InitStep InitPerformanceItems() { return ItemStep<kPerformanceItems, PerformanceSlots>(); }
