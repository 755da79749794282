// The performance and power-saving group: header, "System Performance", the
// voltage-downgrade items, "Set Turbo Profile", fourteen internal settings
// that the turbo profile and the tune profiles write, fifteen power settings
// and the power-save switch over them, in chain order; and the operations of
// the group's own classes.
#include "core/chains.h"
#include "core/mem.h"
#include "core/storage.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"
#include "items/cpu/turbo_profile.h"

constinit uint8_t VcoreDowngradeEnabled = 0;

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* ByteValue = &ClassOf<ByteValueItem>;
constexpr const ItemClass* DowngradeTable = &ClassOf<VcoreDowngradeTableItem>;
constexpr const ItemClass* VoltageDowngrade = &ClassOf<VoltageDowngradeItem>;
constexpr const ItemClass* TurboProfile = &ClassOf<TurboProfileItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* RatioVariable = &ClassOf<RatioVariableItem>;
constexpr const ItemClass* PowerSave = &ClassOf<PowerSaveItem>;

constexpr ItemArgs InOcSettings(uint32_t offset, uint32_t size) { return InVariable(OcSettingsVariable, offset, size); }

// The unnamed settings and the named power settings have nothing but their
// store (and a power setting its name).
constexpr ItemRow Internal(ItemId id, const ItemClass* cls, const ItemArgs& store) {
  return {.Id = id, .Class = cls, .Args = store};
}
constexpr ItemRow Setting(ItemId id, const char* name, const ItemArgs& store) {
  return {.Id = id, .Name = name, .Class = Variable, .Args = store};
}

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

constexpr size_t kItemCount = sizeof(kPerformanceItems) / sizeof(kPerformanceItems[0]);
static_assert(kItemCount == 35);

constexpr ItemId RowId(SlotIndex slot) { return kPerformanceItems[slot - PerformanceSlots].Id; }
static_assert(RowId(SlotSetTurboProfile) == 0x0B060024);
static_assert(RowId(SlotItem0B24FF55) == 0x0B24FF55);
static_assert(RowId(SlotItem0B24FF19) == 0x0B24FF19);
static_assert(RowId(SlotItem0B24FF03) == 0x0B24FF03);
static_assert(RowId(SlotItem0B24FF04) == 0x0B24FF04);
static_assert(RowId(SlotItem0B24FF05) == 0x0B24FF05);
static_assert(RowId(SlotItem0B24FF06) == 0x0B24FF06);
static_assert(RowId(SlotItem0B24FF11) == 0x0B24FF11);
static_assert(RowId(SlotItem0BFF0021) == 0x0BFF0021);
static_assert(RowId(SlotItem0BFF0022) == 0x0BFF0022);
static_assert(RowId(SlotItem0BFF0023) == 0x0BFF0023);

// The power settings in the order the switch writes them: each one's value
// with power saving on and off.
struct PowerSetting {
  ItemId Id;
  uint8_t On;
  uint8_t Off;
};

constexpr PowerSetting kPowerSettings[] = {
    {0x0B070060, 1, 0xFF},  // "Intel(R) SpeedStep(tm)"
    {0x0B070061, 1, 0xFF},  // "CPU C states"
    {0x0B070062, 6, 0xFF},  // "Package C State Limit"
    {0x0B070063, 1, 0},     // "PCI Express Native Power Management"
    {0x0B070064, 1, 0},     // "Native ASPM"
    {0x0B070065, 1, 0},     // "PCH DMI ASPM"
    {0x0B070066, 3, 0},     // "ASPM"
    {0x0B070067, 2, 0},     // "DMI Link ASPM Control"
    {0x0B070068, 3, 0},     // "PEG - ASPM"
    {0x0B070070, 0, 1},     // "Hot Plug 1"
    {0x0B070071, 0, 1},     // "Hot Plug 2"
    {0x0B070072, 0, 1},     // "Hot Plug 3"
    {0x0B070073, 0, 1},     // "Hot Plug 4"
    {0x0B070074, 0, 1},     // "Hot Plug 5"
    {0x0B070075, 0, 1},     // "Hot Plug 6"
};

constexpr size_t kPowerSettingCount = sizeof(kPowerSettings) / sizeof(kPowerSettings[0]);
// The settings are rows 19 to 33, in the order the switch writes them.
constexpr SlotIndex kFirstPowerSettingSlot = PerformanceSlots + 19;
// Power saving reads as on when this setting holds its on value.
constexpr size_t kPackageCStateLimit = 2;

constexpr bool PowerSettingsAreTheirRows() {
  for (size_t n = 0; n < kPowerSettingCount; ++n)
    if (RowId(static_cast<SlotIndex>(kFirstPowerSettingSlot + n)) != kPowerSettings[n].Id) return false;
  return kPowerSettings[kPackageCStateLimit].Id == 0x0B070062;
}
static_assert(kPowerSettingCount == 15 && PowerSettingsAreTheirRows());

// The voltage downgrade by processor: a processor record, then the index
// of its amount.
struct VcoreDowngradeRow {
  CpuMatchEntry Cpu;
  uint8_t DowngradeIndex;
};

// Rows 0 to 8 are matched in order; rows 9 to 12 are chosen by stepping
// and bins alone, so their keys are never tested.
constexpr VcoreDowngradeRow VcoreDowngradeCpuTable[] = {
    {{0x000506E1, "0000", "1.60", 0}, 4},
    {{0x000506E1, "0000", "2.20", 0}, 4},
    {{0x000506E1, "0000", "2.60", 1}, 3},
    {{0x000506E3, "6600", "3.50", 1}, 3},
    {{0x000506E3, "6700", "4.00", 1}, 3},
    {{0x000506E8, "0000", "3.00", 0}, 2},
    {{0x000506E8, "0000", "2.40", 0}, 2},
    {{0x000506E8, "0000", "2.70", 0}, 2},
    {{0x000506E8, "0000", "3.70", 1}, 2},
    {{WildcardSignature, "XXXX", "XXXX", 0}, 3},  // stepping 0-3 without bins, and 4-7 and 11-15
    {{WildcardSignature, "XXXX", "XXXX", 0}, 2},  // stepping 0-3 with bins
    {{WildcardSignature, "XXXX", "XXXX", 0}, 2},  // stepping 8-10, no bins
    {{WildcardSignature, "XXXX", "XXXX", 0}, 2},  // stepping 8-10 with bins
};
constexpr size_t kMatchedDowngradeRows = 9;
constexpr size_t kDowngradeRowLowStepping = 9;
constexpr size_t kDowngradeRowLowSteppingBins = 10;
constexpr size_t kDowngradeRowHighStepping = 11;
constexpr size_t kDowngradeRowHighSteppingBins = 12;

struct VcoreDowngradeAmount {
  ItemId Id;
  uint32_t Amount;  // only the low 16 bits count
};

// Indexed by DowngradeIndex; the last record closes the list and is not read.
constexpr VcoreDowngradeAmount VcoreDowngradeAmounts[] = {
    {0x03020012, 40}, {0x03020012, 50}, {0x03020012, 5}, {0x03020012, 10}, {0x03020012, 20},
    {0xFFFFFFFF, 0x0000FFFF},
};

constexpr bool DowngradeIndexesNameAmounts() {
  for (const VcoreDowngradeRow& row : VcoreDowngradeCpuTable)
    if (row.DowngradeIndex + 1u >= sizeof(VcoreDowngradeAmounts) / sizeof(VcoreDowngradeAmounts[0])) return false;
  return sizeof(VcoreDowngradeCpuTable) / sizeof(VcoreDowngradeCpuTable[0]) == 13;
}
static_assert(DowngradeIndexesNameAmounts());

constexpr uint32_t kSteppingMask = 0xF;

// The first matching processor row, or by stepping (and whether any
// overclocking bin is set) when no row matches.
size_t DowngradeRow() {
  for (size_t r = 0; r < kMatchedDowngradeRows; ++r)
    if (MatchCpuEntry(VcoreDowngradeCpuTable[r].Cpu)) return r;
  const uint32_t stepping = ProcessorSignature() & kSteppingMask;
  const bool bins = OcBins() != 0;
  if (stepping <= 3) return bins ? kDowngradeRowLowSteppingBins : kDowngradeRowLowStepping;
  if (stepping >= 8 && stepping <= 10) return bins ? kDowngradeRowHighSteppingBins : kDowngradeRowHighStepping;
  return kDowngradeRowLowStepping;
}

// The downgrade's core-voltage code is counted down from this one.
constexpr uint32_t kDowngradeVoltageTop = 0x7F;

}  // namespace

bool TakesVcoreInMillivolts(uint32_t signature) { return signature == 0x000506E8 || signature == 0x000906E9; }

// A request without a block gets nothing written but the room it needs,
// and a failure: there is nowhere to answer.
void VcoreDowngradeTableItem::Get(ItemRequest& request) {
  request.BlockSize = VcoreDowngradeBlockSize;
  if (!request.Block) {
    request.Status = StatusFailed;
    return;
  }
  uint32_t amount = 0;
  if (VcoreDowngradeEnabled)
    amount = VcoreDowngradeAmounts[VcoreDowngradeCpuTable[DowngradeRow()].DowngradeIndex].Amount & 0xFFFF;
  const uint32_t words[VcoreDowngradeBlockSize / sizeof(uint32_t)] = {amount / 2, amount, 0, 0, 0xFFFFFFFF};
  MemCopy(request.Block, words, sizeof(words));  // the caller's block need not be aligned
  request.Status = StatusOk;
}

void VcoreDowngradeTableItem::Set(ItemRequest& request) { AcceptGetSet(request); }

void VoltageDowngradeItem::Get(ItemRequest& request) { AcceptGetSet(request); }

void VoltageDowngradeItem::Set(ItemRequest& request) {
  if (VcoreDowngradeEnabled) {
    if (BoardItem* voltage = ItemSlot(SlotCpuCoreVoltage)) {
      ItemRequest apply = {};
      apply.Value = kDowngradeVoltageTop - request.Value;
      apply.Flags = ApplyFlag;
      voltage->Set(apply);
    }
  }
  request.Status = StatusOk;
}

// Fifteen writes, each its own read and rewrite of its variable; the
// caller's flags do not matter.
void PowerSaveItem::Set(ItemRequest& request) {
  const bool on = request.Value != 0;
  for (size_t n = 0; n < kPowerSettingCount; ++n)
    SetThroughSlot(static_cast<SlotIndex>(kFirstPowerSettingSlot + n),
                   on ? kPowerSettings[n].On : kPowerSettings[n].Off);
  request.Status = StatusOk;
}

void PowerSaveItem::Get(ItemRequest& request) {
  ItemRequest local = {};
  if (BoardItem* limit = ItemSlot(static_cast<SlotIndex>(kFirstPowerSettingSlot + kPackageCStateLimit)))
    limit->Get(local);
  request.Value = local.Value == kPowerSettings[kPackageCStateLimit].On ? 1 : 0;
  request.Status = StatusOk;
}

const ItemGroup kPerformanceGroup = GroupOf<kPerformanceItems, PerformanceSlots>;

InitStep InitPerformanceItems() { return ItemStep<kPerformanceItems, PerformanceSlots>(); }
