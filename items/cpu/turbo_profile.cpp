// The turbo-profile engine: the processor search and row loading of the
// constructor and of a step-down, the CMOS fill of the catch-all row, and the
// fixed sequence of Sets that applies a profile. Every item is reached
// through its slot, and an empty slot is skipped.
#include "items/cpu/turbo_profile.h"

#include "hw/ec.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"
#include "platform/platform.h"

namespace {

// Where the catch-all row's ratios come from: the target whose entry is
// patched, the CMOS item that gives its ratio, and whether the entry is
// patched only on a processor with all bins unlocked (OcBins 7).
struct RatioSource {
  SlotIndex Target;
  SlotIndex Cmos;
  bool AllCoresOnly;
};

constexpr size_t kRatioTargets = 5;  // T5 to T9
using RatioSources = RatioSource[kRatioTargets];

constexpr RatioSources kRatioSourcesA = {
    {SlotSingleCoreRatio, SlotCmosSingleCoreRatio, false},
    {SlotCoreRatio1, SlotCmosSingleCoreRatio, true},
    {SlotCoreRatio2, SlotCmosCoreRatio2, true},
    {SlotCoreRatio3, SlotCmosCoreRatio3, true},
    {SlotCoreRatio4, SlotCmosCoreRatio4, true},
};

// Profile B gives every core the single-core ratio.
constexpr RatioSources kRatioSourcesB = {
    {SlotSingleCoreRatio, SlotCmosSingleCoreRatio, false},
    {SlotCoreRatio1, SlotCmosSingleCoreRatio, true},
    {SlotCoreRatio2, SlotCmosSingleCoreRatio, true},
    {SlotCoreRatio3, SlotCmosSingleCoreRatio, true},
    {SlotCoreRatio4, SlotCmosSingleCoreRatio, true},
};

// The core voltage modes a profile sets: 3 on the processors that take their
// core voltage in millivolts, else 2.
constexpr uint32_t kProfileVoltageModeMillivolts = 3;
constexpr uint32_t kProfileVoltageMode = 2;

// What the CMOS ratios are raised by: on a processor with bins, 2 at level 3
// and 1 at level 2; nothing otherwise.
uint32_t RatioBoost(uint8_t ocBins, uint16_t level) {
  if (ocBins == 0) return 0;
  if (level == 3) return 2;
  if (level == 2) return 1;
  return 0;
}

const RatioSource* SourceFor(const RatioSources& sources, SlotIndex target) {
  for (const RatioSource& source : sources)
    if (source.Target == target) return &source;
  return nullptr;
}

void FillTurboRatios(TurboApplyTable& table, const RatioSources& sources, uint16_t level) {
  if (!(platform::ReadMsr(MsrPlatformInfo) & PlatformInfoProgrammableRatioLimits)) return;
  const uint8_t bins = OcBins();
  const uint32_t boost = RatioBoost(bins, level);
  const bool allCores = bins == OcBinsUnlocked;
  for (TurboApplyEntry& entry : table.Entries) {
    const RatioSource* source = SourceFor(sources, entry.TargetSlot);
    if (!source || (source->AllCoresOnly && !allCores)) continue;
    BoardItem* cmos = ItemSlot(source->Cmos);
    if (!cmos) continue;
    ItemRequest request = {};
    cmos->Get(request);
    entry.ApplyValue = boost + request.Value;
  }
}

void CopyValues(TurboApplyTable& table, const TurboModelEntry& row) {
  for (size_t k = 0; k < TurboTargetCount; ++k) table.Entries[k].ApplyValue = row.TargetValues[k];
}

// Row i of a profile, with the CMOS fill when the row is the catch-all.
void LoadRow(const TurboModelTable& model, size_t i, TurboApplyTable& table, void (*fill)(uint16_t),
             uint16_t level) {
  const TurboModelEntry& row = model.Rows[i];
  CopyValues(table, row);
  if (row.CpuMatchEntry.Signature == WildcardSignature) fill(level);
}

// The first row of the level that names the running processor, or
// TurboModelRowCount. The level is compared first, so rows of other levels
// cost no processor reads.
size_t FindRow(const TurboModelTable& model, uint16_t level) {
  for (size_t i = 0; i < TurboModelRowCount; ++i)
    if (model.Rows.LevelOf(i) == level && MatchCpuEntry(model.Rows.CpuOf(i))) return i;
  return TurboModelRowCount;
}

// Lower the level by one; profile B takes the row that profile A found.
void StepDown(TurboProfileItem& item) {
  item.ProfileLevel = static_cast<uint16_t>(item.ProfileLevel - 1);
  const size_t i = FindRow(TurboModelTableA, item.ProfileLevel);
  if (i == TurboModelRowCount) return;
  LoadRow(TurboModelTableA, i, TurboApplyTableA, FillTurboRatiosA, item.ProfileLevel);
  LoadRow(TurboModelTableB, i, TurboApplyTableB, FillTurboRatiosB, item.ProfileLevel);
}

// The controller's turbo state on page 2, cleared before every application.
// False when the controller did not take it.
bool ClearEcTurboState() {
  EcSequence ec;
  {
    EcPageScope page(ec, EcPage2);
    ec.Write(EcTurboState0, 0);
    ec.Write(EcTurboState1, 0);
  }
  return ec.Answered();
}

// Sets an item through the caller's request, which the item may change.
void HandOn(SlotIndex slot, ItemRequest& request, uint32_t value) {
  request.Value = value;
  request.Flags |= StoreFlag;
  if (BoardItem* item = ItemSlot(slot)) item->Set(request);
}

// Entry by entry in target order; a skip value sets nothing.
void ApplyTable(const TurboApplyTable& table, ItemRequest& request) {
  for (const TurboApplyEntry& entry : table.Entries)
    if (entry.ApplyValue != TurboSkipValue) HandOn(entry.TargetSlot, request, entry.ApplyValue);
}

uint16_t ApplyValueOf(const TurboApplyTable& table, SlotIndex target) {
  for (const TurboApplyEntry& entry : table.Entries)
    if (entry.TargetSlot == target) return static_cast<uint16_t>(entry.ApplyValue);
  return static_cast<uint16_t>(TurboSkipValue);
}

}  // namespace

TurboProfileItem::TurboProfileItem(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const size_t i = FindRow(TurboModelTableA, TopProfileLevel); i != TurboModelRowCount)
    LoadRow(TurboModelTableA, i, TurboApplyTableA, FillTurboRatiosA, TopProfileLevel);
  TableA = &TurboApplyTableA;
  if (const size_t j = FindRow(TurboModelTableB, TopProfileLevel); j != TurboModelRowCount)
    LoadRow(TurboModelTableB, j, TurboApplyTableB, FillTurboRatiosB, TopProfileLevel);
  TableB = &TurboApplyTableB;
  for (const TurboApplyEntry& entry : TurboApplyTableA.Entries)
    if (entry.ApplyValue != TurboSkipValue) Supported = 1;
}

void TurboProfileItem::Get(ItemRequest& request) { GetByteValue(Supported, request); }
void TurboProfileItem::Set(ItemRequest& request) { ApplyTurboProfile(*this, request); }

void FillTurboRatiosA(uint16_t level) { FillTurboRatios(TurboApplyTableA, kRatioSourcesA, level); }
void FillTurboRatiosB(uint16_t level) { FillTurboRatios(TurboApplyTableB, kRatioSourcesB, level); }

void ResetTurboTables() {
  CopyValues(TurboApplyTableA, TurboDefaultEntry);
  CopyValues(TurboApplyTableB, TurboDefaultEntry);
}

void ApplyTurboProfile(TurboProfileItem& item, ItemRequest& request) {
  const uint32_t word = request.Value;
  SetThroughSlot(SlotItem0B24FF55, 0);
  const bool cleared = ClearEcTurboState();
  if (word & StepDownFlag)
    StepDown(item);
  else if (word & ReloadDefaultsFlag)
    ResetTurboTables();
  if (!(request.Flags & StoreFlag)) {
    ReportTaken(request, cleared);
    return;
  }

  const uint32_t selector = word & ProfileSelectorMask;
  uint32_t value03FF0059;  // 2 after a profile, 0 after the defaults
  if (selector == ProfileSelectorA || selector == ProfileSelectorB) {
    if (selector == ProfileSelectorA) {
      ApplyTable(*item.TableA, request);
      HandOn(SlotTuningChangeMarker, request, 1);
    } else {
      ApplyTable(*item.TableB, request);
      // The marker follows the low halves of table B's T5 and T4: set only
      // when T5 is the greater.
      const uint16_t ratio = ApplyValueOf(TurboApplyTableB, SlotSingleCoreRatio);
      const uint16_t t4 = ApplyValueOf(TurboApplyTableB, SlotItem0B24FF19);
      SetThroughSlot(SlotTuningChangeMarker, ratio > t4 ? 1 : 0);
    }
    HandOn(SlotCoreVoltageMode, request,
           TakesVcoreInMillivolts(ProcessorSignature()) ? kProfileVoltageModeMillivolts : kProfileVoltageMode);
    HandOn(SlotItem0BFF0023, request, 0);
    HandOn(SlotItem03FF0054, request, 1);
    value03FF0059 = 2;
  } else {
    ResetTurboTables();
    ApplyTable(*item.TableA, request);
    HandOn(SlotTuningChangeMarker, request, 1);
    HandOn(SlotCoreVoltageMode, request, 0);
    HandOn(SlotItem03FF0054, request, 0xFF);
    value03FF0059 = 0;
  }
  HandOn(SlotItem03FF0059, request, value03FF0059);
  HandOn(SlotItem03FF0052, request, 0);
  HandOn(SlotItem03FF0053, request, 0);
  HandOn(SlotItem0BFF0021, request, 0);
  HandOn(SlotItem0BFF0022, request, 0);
  ReportTaken(request, cleared);
}
