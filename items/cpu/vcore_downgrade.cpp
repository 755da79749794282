// The voltage downgrade: the amount by processor that the downgrade table
// answers, and the setting that applies it to the core voltage; and the
// processors that take their core voltage in millivolts.
#include "core/slots.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint8_t VcoreDowngradeEnabled = 0;

namespace {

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
  __builtin_memcpy(request.Block, words, sizeof(words));  // the caller's block need not be aligned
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
