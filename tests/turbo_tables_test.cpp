// The turbo model tables: the shape every row keeps, where profile B departs
// from profile A, full rows value by value, the apply tables at load, and
// which row the level-3 search finds for a range of processors.
#include <array>
#include <set>

#include "items/cpu/turbo_tables.h"
#include "tests/processor_fixture.h"

namespace {

using test::kBrandHead;
using test::ProcessorTest;

using Values = std::array<uint32_t, TurboTargetCount>;

// Copies the row's eleven targets into a std::array, so that whole rows compare by value in one
// EXPECT_EQ and a caller can alter its copy without touching the table.
Values TargetsOf(const TurboModelEntry& row) {
  Values v;
  for (size_t k = 0; k < TurboTargetCount; ++k) v[k] = row.TargetValues[k];
  return v;
}

// Two entries are the same processor when all four match fields agree. The texts are C strings, so
// one side is wrapped in std::string to compare characters rather than addresses; neither text may
// be null. Level is not looked at, which lets the three rows of one key count as equal.
bool SameProcessor(const CpuMatchEntry& a, const CpuMatchEntry& b) {
  return a.Signature == b.Signature && std::string(a.ModelText) == b.ModelText &&
         std::string(a.FreqText) == b.FreqText && a.Unlocked == b.Unlocked;
}

const TurboModelTable* const kTables[] = {&TurboModelTableA, &TurboModelTableB};
constexpr size_t kT3 = 3, kT5 = 5, kT9 = 9;

TEST(TurboModelTables, EachKeyHoldsLevels321OnOneProcessorAndTheCatchAllIsLast) {
  for (const TurboModelTable* table : kTables) {
    for (size_t i = 0; i < TurboModelRowCount; ++i) {
      SCOPED_TRACE(testing::Message() << "table " << (table == &TurboModelTableA ? 'A' : 'B') << " row " << i);
      const TurboModelEntry& row = table->Rows[i];
      // Rounds down to the first row of the key: for row 7, 7 - 1 = 6.
      const TurboModelEntry& first = table->Rows[i - i % 3];
      // Rows 6, 7 and 8 give 3, 2 and 1. FindTheProcessorsOwnKeyBeforeTheCatchAll relies on this
      // order when it takes key * 3 as the level-3 row.
      EXPECT_EQ(row.Level, 3 - i % 3);
      EXPECT_TRUE(SameProcessor(row.CpuMatchEntry, first.CpuMatchEntry));
      // Comparing two booleans checks both directions: the last three rows must carry the wildcard
      // and no earlier row may. A wildcard placed sooner would end a first-match search before the
      // later keys were reached.
      EXPECT_EQ(row.CpuMatchEntry.Signature == WildcardSignature, i >= TurboModelRowCount - 3);
    }
    // One row per key is enough here, since the loop above has tied the other two to it. Starting
    // b at a + 3 visits each pair of keys once. A second key for the same processor would never be
    // reached by a first-match search.
    for (size_t a = 0; a < TurboModelRowCount; a += 3)
      for (size_t b = a + 3; b < TurboModelRowCount; b += 3)
        EXPECT_FALSE(SameProcessor(table->Rows[a].CpuMatchEntry, table->Rows[b].CpuMatchEntry))
            << "rows " << a << " and " << b << " name the same processor";
  }
}

TEST(TurboModelTables, RowsShareT0T1AndTheColumnsOutsideT5ToT9) {
  for (const TurboModelTable* table : kTables) {
    for (size_t i = 0; i < TurboModelRowCount; ++i) {
      SCOPED_TRACE(testing::Message() << "table " << (table == &TurboModelTableA ? 'A' : 'B') << " row " << i);
      const Values v = TargetsOf(table->Rows[i]);
      // The key's level-3 row is the reference: T2, T3, T4 and T10 may differ between keys, but
      // not between the levels of one key.
      const Values key = TargetsOf(table->Rows[i - i % 3]);
      EXPECT_EQ(v[0], 1u);
      EXPECT_EQ(v[1], 0u);
      EXPECT_EQ(v[5], v[6]);
      for (size_t k : {2, 3, 4, 10}) EXPECT_EQ(v[k], key[k]) << "T" << k;
    }
  }
}

// Profile B's rows are checked against profile A's by index alone, and the search test expects one
// row number for both tables. Both depend on this pairing.
TEST(TurboModelTables, RowsOfBothTablesNameTheSameProcessorAndLevel) {
  for (size_t i = 0; i < TurboModelRowCount; ++i) {
    EXPECT_EQ(TurboModelTableA.Rows[i].Level, TurboModelTableB.Rows[i].Level) << "row " << i;
    EXPECT_TRUE(SameProcessor(TurboModelTableA.Rows[i].CpuMatchEntry, TurboModelTableB.Rows[i].CpuMatchEntry))
        << "row " << i;
  }
}

// Profile B's keys of its own: T3, and one T5-T9 value per level 3, 2, 1.
struct ProfileBKey {
  // Index of the key, not of a row: its rows are Key * 3 to Key * 3 + 2.
  size_t Key;
  uint32_t T3;
  // Indexed by the offset within the key, so Ratio[0] belongs to level 3 and Ratio[2] to level 1.
  uint32_t Ratio[3];
};
// Key 3, level 2 is row 3 * 3 + 1 = 10: T3 becomes 1 where profile A has 2, and T5 to T9 all
// become 43. The full rows A10_k3 and B10_k3 show the same pair.
constexpr ProfileBKey kProfileBKeys[] = {
    {2, 1, {38, 37, 36}},  {3, 1, {44, 43, 42}},  {4, 1, {46, 45, 44}},  {9, 2, {46, 45, 44}},
    {18, 2, {48, 47, 46}}, {19, 2, {48, 47, 46}}, {20, 2, {44, 43, 42}},
};

TEST(TurboModelTables, ProfileBDepartsFromAOnlyInT3AndT5ToT9OfItsKeys) {
  for (size_t key = 0; key < TurboKeyCount; ++key) {
    // Stays null for a key not listed above, and then profile B's row must equal profile A's in
    // every column.
    const ProfileBKey* own = nullptr;
    for (const ProfileBKey& b : kProfileBKeys)
      if (b.Key == key) own = &b;
    for (size_t l = 0; l < 3; ++l) {
      const size_t i = key * 3 + l;
      SCOPED_TRACE(testing::Message() << "row " << i);
      // Starting from profile A's row means that a stray change in any other column of B fails
      // too, even in a listed key.
      Values expected = TargetsOf(TurboModelTableA.Rows[i]);
      if (own) {
        expected[kT3] = own->T3;
        for (size_t k = kT5; k <= kT9; ++k) expected[k] = own->Ratio[l];
      }
      EXPECT_EQ(TargetsOf(TurboModelTableB.Rows[i]), expected);
    }
  }
}

// Expected values are written out independently of the other table, so an error made alike in both
// tables still shows.
struct FullRow {
  const char* Name;
  const TurboModelTable* Table;
  size_t Row;
  uint16_t Level;
  CpuMatchEntry Cpu;
  Values Targets;
};

class FullRows : public ::testing::TestWithParam<FullRow> {};

TEST_P(FullRows, HoldEveryValue) {
  const FullRow& e = GetParam();
  const TurboModelEntry& row = e.Table->Rows[e.Row];
  EXPECT_EQ(row.Level, e.Level);
  EXPECT_EQ(row.CpuMatchEntry.Signature, e.Cpu.Signature);
  EXPECT_STREQ(row.CpuMatchEntry.ModelText, e.Cpu.ModelText);
  EXPECT_STREQ(row.CpuMatchEntry.FreqText, e.Cpu.FreqText);
  EXPECT_EQ(row.CpuMatchEntry.Unlocked, e.Cpu.Unlocked);
  EXPECT_EQ(TargetsOf(row), e.Targets);
}

const auto* const A = &TurboModelTableA;
const auto* const B = &TurboModelTableB;
// Despite the wildcard this entry does not take every processor: the search cases below include
// signatures that find no row at all.
constexpr CpuMatchEntry kCatchAll = {WildcardSignature, "XXXX", "XXXX", 0};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const FullRow& c, std::ostream* os) { *os << c.Name; }

// Names give table, row and key, as in A56_k18: 56 / 3 = 18. They become test names, so they must
// be unique and hold only letters, digits and underscores. Row 31 is listed for both tables with
// equal values because profile B leaves key 10 alone; row 29 has T5 to T9 at 0 in A and 44 in B.
INSTANTIATE_TEST_SUITE_P(Rows, FullRows, ::testing::Values(
    FullRow{"A0_k0",  A, 0,  3, {0x000506E1, "0000", "1.60", 2}, {1, 0, 1025000, 2, 16, 22, 22, 21, 20, 20, 0}},
    FullRow{"A8_k2",  A, 8,  1, {0x000506E1, "0000", "2.60", 1}, {1, 0, 1000000, 1, 26, 34, 34, 34, 34, 34, 0}},
    FullRow{"B6_k2",  B, 6,  3, {0x000506E1, "0000", "2.60", 1}, {1, 0, 1000000, 1, 26, 38, 38, 38, 38, 38, 0}},
    FullRow{"A10_k3", A, 10, 2, {0x000506E3, "6600", "3.50", 1}, {1, 0, 1000000, 2, 35, 39, 39, 38, 36, 36, 24}},
    FullRow{"B10_k3", B, 10, 2, {0x000506E3, "6600", "3.50", 1}, {1, 0, 1000000, 1, 35, 43, 43, 43, 43, 43, 24}},
    FullRow{"A15_k5", A, 15, 3, {0x000506E3, "6500", "2.50", 2}, {1, 0, 1000000, 2, 28, 31, 31, 30, 28, 28, 23}},
    FullRow{"A28_k9", A, 28, 2, {0x000506E8, "0000", "3.70", 1}, {1, 0, 1000000, 2, 37, 42, 42, 42, 42, 42, 24}},
    FullRow{"A29_k9", A, 29, 1, {0x000506E8, "0000", "3.70", 1}, {1, 0, 1000000, 2, 37, 0, 0, 0, 0, 0, 24}},
    FullRow{"B29_k9", B, 29, 1, {0x000506E8, "0000", "3.70", 1}, {1, 0, 1000000, 2, 37, 44, 44, 44, 44, 44, 24}},
    FullRow{"A31_k10", A, 31, 2, {0x000906E9, "7700", "3.60", 2}, {1, 0, 1025000, 2, 36, 42, 42, 41, 40, 40, 0}},
    FullRow{"B31_k10", B, 31, 2, {0x000906E9, "7700", "3.60", 2}, {1, 0, 1025000, 2, 36, 42, 42, 41, 40, 40, 0}},
    FullRow{"A56_k18", A, 56, 1, {0x000906E9, "7700", "4.20", 1}, {1, 0, 1000000, 2, 42, 45, 45, 44, 44, 44, 24}},
    FullRow{"B56_k18", B, 56, 1, {0x000906E9, "7700", "4.20", 1}, {1, 0, 1000000, 2, 42, 46, 46, 46, 46, 46, 24}},
    FullRow{"A61_k20", A, 61, 2, {0x000906E9, "7350", "4.20", 1}, {1, 0, 1000000, 2, 42, 42, 42, 42, 42, 42, 24}},
    FullRow{"B61_k20", B, 61, 2, {0x000906E9, "7350", "4.20", 1}, {1, 0, 1000000, 2, 42, 43, 43, 43, 43, 43, 24}},
    FullRow{"A63_k21", A, 63, 3, kCatchAll, {1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}},
    FullRow{"A64_k21", A, 64, 2, kCatchAll, {1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}},
    FullRow{"A65_k21", A, 65, 1, kCatchAll, {1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}},
    FullRow{"B63_k21", B, 63, 3, kCatchAll, {1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}},
    FullRow{"B65_k21", B, 65, 1, kCatchAll, {1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TurboModelTables, DefaultEntryHoldsTheResetValues) {
  EXPECT_EQ(TurboDefaultEntry.Level, 1);
  EXPECT_EQ(TurboDefaultEntry.CpuMatchEntry.Signature, 0x0000FFFFu);
  EXPECT_STREQ(TurboDefaultEntry.CpuMatchEntry.ModelText, "XXXX");
  EXPECT_STREQ(TurboDefaultEntry.CpuMatchEntry.FreqText, "XXXX");
  EXPECT_EQ(TurboDefaultEntry.CpuMatchEntry.Unlocked, 0);
  // T0 is 0 here, while every row of the model tables holds 1, so this entry would not pass the
  // row checks above.
  EXPECT_EQ(TargetsOf(TurboDefaultEntry), (Values{0, 0, 1000000, 1, 0, 0, 0, 0, 0, 0, 0}));
}

// Each target's group byte and the run of slots that group owns.
struct GroupSlots {
  uint8_t Group;
  // The run is half-open: First belongs to the group, End is already the next group's first slot.
  SlotIndex First;
  SlotIndex End;
};
// Each End borrows the start of another group, so these bounds depend on the order of the groups
// in the slot numbering.
constexpr GroupSlots kTargetGroups[] = {
    {0x03, OverclockingSlots, FanControlSlots},
    {0x09, OzuOverclockingSlots, BootSlots},
    {0x0B, PerformanceSlots, VrmSlots},
};

TEST(TurboApplyTables, HoldT0ToT10InOrderAllSkippedAtLoad) {
  // The position is the column number: the value in column k of a model row, TurboTargets[k] and
  // Entries[k] of both apply tables all concern the same item.
  const ItemId expected[TurboTargetCount] = {0x09080000, 0x03FF0057, 0x03FF0056, 0x09060001, 0x0B24FF19, 0x0B24FF11,
                                             0x0B24FF03, 0x0B24FF04, 0x0B24FF05, 0x0B24FF06, 0x03FF0050};
  // Collects the slots to prove them distinct: two targets sharing one would leave the set smaller
  // than TurboTargetCount.
  std::set<SlotIndex> slots;
  for (size_t k = 0; k < TurboTargetCount; ++k) {
    SCOPED_TRACE(testing::Message() << "T" << k);
    const TurboTarget& target = TurboTargets[k];
    EXPECT_EQ(target.Id, expected[k]);
    slots.insert(target.Slot);
    // The top byte of the id is its group: 0x0B24FF19 gives 0x0B, so that slot must lie from
    // PerformanceSlots up to, but not including, VrmSlots.
    const auto group = static_cast<uint8_t>(target.Id >> 24);
    for (const GroupSlots& g : kTargetGroups)
      if (g.Group == group) {
        EXPECT_GE(target.Slot, g.First);
        EXPECT_LT(target.Slot, g.End);
      }
    for (const TurboApplyTable* table : {&TurboApplyTableA, &TurboApplyTableB}) {
      EXPECT_EQ(table->Entries[k].TargetSlot, target.Slot);
      EXPECT_EQ(table->Entries[k].ApplyValue, TurboSkipValue);
    }
  }
  EXPECT_EQ(slots.size(), TurboTargetCount);
  EXPECT_EQ(TurboSkipValue, 0xFFFFu);
}

// The level-3 row a first-match search over a table finds, or -1.
int FirstLevel3Row(const TurboModelTable& table) {
  // MatchCpuEntry takes only the entry, so the processor must be seated before this runs. Rows of
  // levels 2 and 1 are passed over even when their processor matches.
  for (size_t i = 0; i < TurboModelRowCount; ++i)
    if (table.Rows[i].Level == 3 && MatchCpuEntry(table.Rows[i].CpuMatchEntry)) return static_cast<int>(i);
  // Row 0 is a valid answer, hence a negative number for no match.
  return -1;
}

struct Level3Case {
  const char* Name;
  uint32_t Signature;
  std::string BrandTail;  // characters 16 on
  // Part of the match: the same signature and brand can find another row when this changes, as the
  // k18 and LockedK18IsCatchAll cases show.
  uint8_t Bins;
  int Key;  // -1: no row
};

// ProcessorTest supplies Seat and already is a test fixture, so only the parameter interface is
// added; TestWithParam would bring in a second testing::Test base.
class Level3Rows : public ProcessorTest, public ::testing::WithParamInterface<Level3Case> {};

TEST_P(Level3Rows, FindTheProcessorsOwnKeyBeforeTheCatchAll) {
  const Level3Case& c = GetParam();
  Seat(c.Signature, kBrandHead + c.BrandTail, c.Bins);
  // Key 20 expects row 60, the first of its three. The -1 is kept apart because multiplying it
  // would give -3.
  const int expected = c.Key < 0 ? -1 : c.Key * 3;
  EXPECT_EQ(FirstLevel3Row(TurboModelTableA), expected);
  EXPECT_EQ(FirstLevel3Row(TurboModelTableB), expected);
}

void PrintTo(const Level3Case& c, std::ostream* os) { *os << c.Name; }

// One processor for each key 0 to 20, then the edges. Key 21 is the catch-all, row 63. It takes a
// known brand with the wrong bins, another stepping (0x000906EA) and an unlisted model text, while
// 0x000806EA and 0x000A0655 find nothing.
INSTANTIATE_TEST_SUITE_P(Processors, Level3Rows, ::testing::Values(
    Level3Case{"k0",  0x000506E1, ") CPU 0000 @ 1.60GHz",  0, 0},
    Level3Case{"k1",  0x000506E1, ") CPU 0000 @ 2.20GHz",  3, 1},
    Level3Case{"k2",  0x000506E1, ") CPU 0000 @ 2.60GHz",  7, 2},
    Level3Case{"k3",  0x000506E3, ") i5-6600K CPU @ 3.50GHz", 7, 3},
    Level3Case{"k4",  0x000506E3, ") i7-6700K CPU @ 4.00GHz", 7, 4},
    Level3Case{"k5",  0x000506E3, ") i5-6500 CPU @ 2.50GHz",  0, 5},
    Level3Case{"k6",  0x000506E8, ") CPU 0000 @ 3.00GHz",  0, 6},
    Level3Case{"k7",  0x000506E8, ") CPU 0000 @ 2.40GHz",  1, 7},
    Level3Case{"k8",  0x000506E8, ") CPU 0000 @ 2.70GHz",  6, 8},
    Level3Case{"k9",  0x000506E8, ") CPU 0000 @ 3.70GHz",  7, 9},
    Level3Case{"k10", 0x000906E9, ") i7-7700 CPU @ 3.60GHz",  0, 10},
    Level3Case{"k11", 0x000906E9, ") i5-7600 CPU @ 3.50GHz",  0, 11},
    Level3Case{"k12", 0x000906E9, ") i5-7500 CPU @ 3.40GHz",  0, 12},
    Level3Case{"k13", 0x000906E9, ") i5-7400 CPU @ 3.00GHz",  0, 13},
    Level3Case{"k14", 0x000906E9, ") i7-7700T CPU @ 2.90GHz", 0, 14},
    Level3Case{"k15", 0x000906E9, ") i5-7600T CPU @ 2.80GHz", 0, 15},
    Level3Case{"k16", 0x000906E9, ") i5-7500T CPU @ 2.70GHz", 0, 16},
    Level3Case{"k17", 0x000906E9, ") i5-7400T CPU @ 2.40GHz", 0, 17},
    Level3Case{"k18", 0x000906E9, ") i7-7700K CPU @ 4.20GHz", 7, 18},
    Level3Case{"k19", 0x000906E9, ") i5-7600K CPU @ 3.80GHz", 7, 19},
    Level3Case{"k20", 0x000906E9, ") i3-7350K CPU @ 4.20GHz", 7, 20},
    // Two keys' texts in one brand: the earlier key wins.
    Level3Case{"k10BeforeK14", 0x000906E9, ") i7-7700 @ 2.90GHz / 3.60GHz", 0, 10},
    Level3Case{"LockedK18IsCatchAll", 0x000906E9, ") i7-7700K CPU @ 4.20GHz", 0, 21},
    Level3Case{"UnlockedK10IsCatchAll", 0x000906E9, ") i7-7700 CPU @ 3.60GHz", 7, 21},
    Level3Case{"OtherSteppingIsCatchAll", 0x000906EA, ") i7-7700K CPU @ 4.20GHz", 7, 21},
    Level3Case{"UnknownModel5EIsCatchAll", 0x000506E3, ") i3-6100 CPU @ 3.70GHz", 0, 21},
    Level3Case{"Model8EMatchesNothing", 0x000806EA, ") i7-8550U CPU @ 1.80GHz", 0, -1},
    Level3Case{"ModelA5MatchesNothing", 0x000A0655, ") i9-10900K CPU @ 3.70GHz", 7, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
