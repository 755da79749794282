// The tune-profile group: header and the two tune-profile settings, and the
// threshold tables the Extreme setting answers from.
#include "items/cpu/tune_profile.h"

#include "core/chains.h"
#include "core/mem.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"

namespace {

constexpr ItemId kExtremeTuneProfile = 0x05060003;
constexpr ItemId kAggressiveTuneProfile = 0x05060007;

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* TuneProfile = &ClassOf<TuneProfileItem>;

constexpr ItemRow kTuneProfileItems[] = {
    {.Id = 0x050600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 1},
    {.Id = kExtremeTuneProfile, .Name = "Extreme Tune profile setting", .Class = TuneProfile},
    {.Id = kAggressiveTuneProfile, .Name = "Aggressive Tune profile setting", .Class = TuneProfile},
};
static_assert(CountOf(kTuneProfileItems) == ItemGroupSizes[TuneProfileGroup]);

// An entry covers the request values up to and including its Bound.
struct TuneEntry {
  uint16_t Bound;
  uint16_t Adjust;
};

constexpr size_t kTuneEntries = 7;

constexpr TuneEntry TuneVcoreOffsetTable[kTuneEntries] = {
    {4390, 0xFFFF}, {4490, 0}, {4590, 10}, {4690, 15}, {4790, 20}, {9990, 25}, {0xFFFF, 0xFFFF},
};

constexpr TuneEntry TuneVcoreMvTable[kTuneEntries] = {
    {4390, 0xFFFF}, {4490, 1275}, {4590, 1300}, {4690, 1350}, {4790, 1450}, {9990, 1500}, {0xFFFF, 0xFFFF},
};

// Values up to entry 0's Bound need no adjustment.
constexpr size_t kNoAdjustmentEntry = 0;

constexpr uint32_t kEmptyPair = 0xFFFFFFFF;
constexpr ItemId kCoreVoltageOffsetTarget = 0x03020012;  // "CPU Core Voltage"
constexpr ItemId kCoreVoltageMvTarget = 0x030D0012;      // carried by no item; a key for the caller
// An offset adjustment is centred on this code; a millivolt one sits in the
// high half-word.
constexpr uint32_t kOffsetCentre = 0x80;
constexpr uint32_t kMillivoltShift = 16;

constexpr uint32_t kAggressiveAnswer = 35;

// Clears 0x0B24FF55 on every call, before anything else. A request without
// a block gets nothing written but the room it needs, and a failure: there
// is nowhere to answer.
void GetExtremeTuneProfile(ItemRequest& request) {
  SetThroughSlot(SlotItem0B24FF55, 0);
  const bool millivolts = TakesVcoreInMillivolts(ProcessorSignature());
  const TuneEntry* table = millivolts ? TuneVcoreMvTable : TuneVcoreOffsetTable;

  request.BlockSize = TuneAdjustBlockSize;
  if (!request.Block) {
    request.Status = StatusFailed;
    return;
  }
  uint32_t words[TuneAdjustBlockSize / sizeof(uint32_t)] = {
      millivolts ? kCoreVoltageMvTarget : kCoreVoltageOffsetTarget, 0, kEmptyPair, 0, kEmptyPair, 0};
  const uint32_t k = request.Value;
  if (k <= table[kNoAdjustmentEntry].Bound) {
    words[0] = kEmptyPair;
  } else {
    for (size_t i = kNoAdjustmentEntry + 1; i < kTuneEntries; ++i) {
      if (table[i].Bound < k) continue;
      words[1] = millivolts ? uint32_t{table[i].Adjust} << kMillivoltShift : table[i].Adjust + kOffsetCentre;
      break;
    }
  }
  // The caller's block need not be aligned.
  MemCopy(request.Block, words, sizeof(words));
  request.Status = StatusOk;
}

}  // namespace

// The two items share the class and are told apart by their ItemId.
void TuneProfileItem::Get(ItemRequest& request) {
  if (Id() == kExtremeTuneProfile) {
    GetExtremeTuneProfile(request);
    return;
  }
  if (Id() == kAggressiveTuneProfile) request.Value = kAggressiveAnswer;
  request.Status = StatusOk;
}

void TuneProfileItem::Set(ItemRequest& request) { AcceptGetSet(request); }

const ItemGroup kTuneProfileGroup = GroupOf<kTuneProfileItems, TuneProfileSlots>;

InitStep InitTuneProfileItems() { return ItemStep<kTuneProfileItems, TuneProfileSlots>(); }
