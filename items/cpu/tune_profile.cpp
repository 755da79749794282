// The tune-profile settings' operations and the threshold tables the
// Extreme setting answers from.
#include "items/cpu/tune_profile.h"

#include "core/chains.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"

namespace {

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
  __builtin_memcpy(request.Block, words, sizeof(words));
  request.Status = StatusOk;
}

}  // namespace

// The two items share the class and are told apart by their ItemId.
void TuneProfileItem::Get(ItemRequest& request) {
  if (Id() == ExtremeTuneProfile) {
    GetExtremeTuneProfile(request);
    return;
  }
  if (Id() == AggressiveTuneProfile) request.Value = kAggressiveAnswer;
  request.Status = StatusOk;
}

void TuneProfileItem::Set(ItemRequest& request) { AcceptGetSet(request); }
