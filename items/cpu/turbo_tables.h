// The turbo model tables: for each processor key and profile level, the
// values of the eleven turbo-profile targets T0 to T10, for profile A and
// profile B; the default values; and the two apply tables that hold what the
// next application sets on each target. Only the apply values are writable.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"
#include "core/slots.h"
#include "items/cpu/cpu_id.h"

inline constexpr size_t TurboTargetCount = 11;
inline constexpr size_t TurboKeyCount = 22;
inline constexpr size_t TurboLevelsPerKey = 3;  // rows of a key: levels 3, 2, 1
inline constexpr size_t TurboModelRowCount = TurboKeyCount * TurboLevelsPerKey;

// An apply value that leaves its target alone.
inline constexpr uint32_t TurboSkipValue = 0xFFFF;

struct TurboModelEntry {
  uint16_t Level;
  ::CpuMatchEntry CpuMatchEntry;
  uint32_t TargetValues[TurboTargetCount];  // T0 to T10
};

// Key N gives rows 3N, 3N+1, 3N+2 with levels 3, 2, 1; the catch-all key
// (WildcardSignature) is last, so a first-match search finds a processor's
// own key before it. Row i of table B names the same processor and level as
// row i of table A. The image holds the keys and profile B's departures, not
// the rows: a row is put together when it is read.
struct TurboModelRows {
  bool ProfileB;

  TurboModelEntry operator[](size_t row) const;
  // The two columns a search compares, without putting the row together.
  static constexpr uint16_t LevelOf(size_t row) {
    return static_cast<uint16_t>(TurboLevelsPerKey - row % TurboLevelsPerKey);
  }
  static const ::CpuMatchEntry& CpuOf(size_t row);
};

struct TurboModelTable {
  TurboModelRows Rows;
};

extern const TurboModelTable TurboModelTableA;
extern const TurboModelTable TurboModelTableB;
// The values a reset puts into both apply tables; never matched.
extern const TurboModelEntry TurboDefaultEntry;

// The targets, in apply order: entry k of an apply table, and value k of a
// model row, belong to TurboTargets[k].
struct TurboTarget {
  ItemId Id;
  SlotIndex Slot;
};

inline constexpr TurboTarget TurboTargets[TurboTargetCount] = {
    {0x09080000, SlotOzuOverclocking},    // T0 "Ozu Overclocking"
    {0x03FF0057, SlotItem03FF0057},       // T1
    {0x03FF0056, SlotItem03FF0056},       // T2
    {0x09060001, SlotCustomizedRatio},    // T3 "Customized ratio setting"
    {0x0B24FF19, SlotItem0B24FF19},       // T4
    {0x0B24FF11, SlotSingleCoreRatio},    // T5
    {0x0B24FF03, SlotCoreRatio1},         // T6
    {0x0B24FF04, SlotCoreRatio2},         // T7
    {0x0B24FF05, SlotCoreRatio3},         // T8
    {0x0B24FF06, SlotCoreRatio4},         // T9
    {0x03FF0050, SlotItem03FF0050},       // T10
};

// An entry is recognised by its target; only ApplyValue changes at run time.
struct TurboApplyEntry {
  SlotIndex TargetSlot;
  uint32_t ApplyValue;
};

struct TurboApplyTable {
  TurboApplyEntry Entries[TurboTargetCount];
};

// Every target present and skipped: the state of both tables at load.
constexpr TurboApplyTable TurboApplyTableAtLoad() {
  TurboApplyTable table{};
  for (size_t k = 0; k < TurboTargetCount; ++k) table.Entries[k] = {TurboTargets[k].Slot, TurboSkipValue};
  return table;
}

extern TurboApplyTable TurboApplyTableA;
extern TurboApplyTable TurboApplyTableB;
