// The turbo-profile engine. Straight from the driver library: what building
// the item reads and loads for a processor with its own key, for the
// catch-all and for one that matches nothing; the CMOS fill by bins, level
// and programmable ratio limits; the whole sequence of Sets of each selector
// into recording items, with the request handed on; step-down and reset.
// Through a loaded image: what SetTurboProfile leaves in the variables and
// the embedded controller, and what GetTurboProfile answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/firmware.h"
#include "core/slots.h"
#include "core/storage.h"
#include "items/cpu/turbo_profile.h"
#include "platform/sim_platform.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/processor_fixture.h"

namespace {

constexpr uint32_t kSkip = TurboSkipValue;
constexpr uint8_t kCmosT5 = 0x49, kCmosT7 = 0x4B, kCmosT8 = 0x4C, kCmosT9 = 0x4D;

const std::string kKabyLake7700K = "Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz";
// Model 0x9E, stepping 0xA: no key of its own, so the catch-all takes it.
constexpr uint32_t kCoffeeLake = 0x000906EA;
const std::string kCoffeeLake8700K = "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz";
// QEMU's default processor (qemu64).
constexpr uint32_t kQemu64 = 0x00060FB1;

constexpr ItemDescriptor kTurboDescriptor = {0x0B060024, "Set Turbo Profile", 0x40000000, 0, 0, 1, 3, nullptr, 0, 0};

using Values = std::array<uint32_t, TurboTargetCount>;

Values ApplyValues(const TurboApplyTable& table) {
  Values v;
  for (size_t k = 0; k < TurboTargetCount; ++k) v[k] = table.Entries[k].ApplyValue;
  return v;
}

Values RowValues(const TurboModelEntry& row) {
  Values v;
  for (size_t k = 0; k < TurboTargetCount; ++k) v[k] = row.TargetValues[k];
  return v;
}

// Rows of key 18 (i7-7700K at 4.20, unlocked) and the catch-all key 21.
constexpr size_t kRowK18 = 18 * 3, kRowCatchAll = 21 * 3;

const char* SlotName(SlotIndex slot) {
  static const std::map<SlotIndex, const char*> names = {
      {SlotOzuOverclocking, "T0 0x09080000"},  {SlotItem03FF0057, "T1 0x03FF0057"},
      {SlotItem03FF0056, "T2 0x03FF0056"},     {SlotCustomizedRatio, "T3 0x09060001"},
      {SlotItem0B24FF19, "T4 0x0B24FF19"},     {SlotSingleCoreRatio, "T5 0x0B24FF11"},
      {SlotCoreRatio1, "T6 0x0B24FF03"},       {SlotCoreRatio2, "T7 0x0B24FF04"},
      {SlotCoreRatio3, "T8 0x0B24FF05"},       {SlotCoreRatio4, "T9 0x0B24FF06"},
      {SlotItem03FF0050, "T10 0x03FF0050"},    {SlotTuningChangeMarker, "marker 0x00070008"},
      {SlotItem03FF0052, "0x03FF0052"},        {SlotItem03FF0053, "0x03FF0053"},
      {SlotItem03FF0054, "0x03FF0054"},        {SlotCoreVoltageMode, "0x03FF0055"},
      {SlotItem03FF0059, "0x03FF0059"},        {SlotItem0B24FF55, "0x0B24FF55"},
      {SlotItem0BFF0021, "0x0BFF0021"},        {SlotItem0BFF0022, "0x0BFF0022"},
      {SlotItem0BFF0023, "0x0BFF0023"},        {SlotCmosSingleCoreRatio, "CMOS 0x0300FF13"},
      {SlotCmosCoreRatio2, "CMOS 0x0300FF14"}, {SlotCmosCoreRatio3, "CMOS 0x0300FF15"},
      {SlotCmosCoreRatio4, "CMOS 0x0300FF16"},
  };
  auto it = names.find(slot);
  return it == names.end() ? "?" : it->second;
}

// One Set as a target saw it: whether it came through the caller's request
// or a request of the engine's own, and how many controller transactions
// had run by then.
struct SetCall {
  SlotIndex Slot;
  uint32_t Value;
  bool HandedOn;
  uint32_t Flags = 0;
  size_t EcTransactions = 0;
  bool operator==(const SetCall& o) const {
    return Slot == o.Slot && Value == o.Value && HandedOn == o.HandedOn;
  }
};

void PrintTo(const SetCall& c, std::ostream* os) {
  *os << SlotName(c.Slot) << " <- " << c.Value << (c.HandedOn ? " (caller's request)" : " (own request)");
}

// Every slot the engine sets or reads, for tests that fill them all.
const SlotIndex kSetSlots[] = {
    SlotOzuOverclocking, SlotItem03FF0057,       SlotItem03FF0056, SlotCustomizedRatio, SlotItem0B24FF19,
    SlotSingleCoreRatio, SlotCoreRatio1,         SlotCoreRatio2,   SlotCoreRatio3,      SlotCoreRatio4,
    SlotItem03FF0050,    SlotTuningChangeMarker, SlotItem03FF0052, SlotItem03FF0053,    SlotItem03FF0054,
    SlotCoreVoltageMode, SlotItem03FF0059,       SlotItem0B24FF55, SlotItem0BFF0021,    SlotItem0BFF0022,
    SlotItem0BFF0023,
};
const SlotIndex kCmosSlots[] = {SlotCmosSingleCoreRatio, SlotCmosCoreRatio2, SlotCmosCoreRatio3, SlotCmosCoreRatio4};

class TurboEngineTest;

// A CMOS item the tests own; final, so it may be destroyed as what it is.
struct OwnedCmosItem final : CmosItem {
  using CmosItem::CmosItem;
};

// Records every Set and Get it receives; a Get answers Answer.
class RecordingItem final : public BoardItem {
 public:
  RecordingItem(TurboEngineTest& test, SlotIndex slot)
      : BoardItem(ItemDescriptor{}), test_(test), slot_(slot) {}
  void Set(ItemRequest& request) override;
  void Get(ItemRequest& request) override;

  uint32_t Answer = 0;
  // Run after recording a Set, to play a target that changes the request.
  void (*OnSet)(ItemRequest&) = nullptr;

 private:
  TurboEngineTest& test_;
  SlotIndex slot_;
};

// The driver library on the default board, with the firmware reachable so
// that the performance group's own items can be built for real.
class TurboEngineTest : public ::testing::Test {
 protected:
  TurboEngineTest() {
    sim::ConfigureDefaultBoard(board);
  }

  void Seat(uint32_t signature, const std::string& brand, uint8_t ocBins, bool programmableRatios = true) {
    board.Cpu().SetSignature(signature);
    board.Cpu().SetBrand(brand);
    board.Cpu().SetMsr(MsrFlexRatio, uint64_t{ocBins} << 17);
    board.Cpu().SetMsr(MsrPlatformInfo, programmableRatios ? 0x0000080070002A00ull : 0x0000080060002A00ull);
  }

  RecordingItem& Install(SlotIndex slot) {
    RecordingItem& item = doubles.emplace_back(*this, slot);
    gItemSlots[slot] = &item;
    return item;
  }
  void InstallAll() {
    for (SlotIndex slot : kSetSlots) Install(slot);
  }

  // The overclocking group's CMOS ratio items, built as its chain builds them.
  void InstallCmosItems() {
    const uint8_t indexes[] = {kCmosT5, kCmosT7, kCmosT8, kCmosT9};
    for (size_t i = 0; i < 4; ++i) {
      const ItemDescriptor d = {0x0300FF13 + static_cast<ItemId>(i), nullptr, 0, 0, 0, 1, 1, nullptr, 0, 0};
      gItemSlots[kCmosSlots[i]] = &cmos.emplace_back(d, InCmos(indexes[i], 0xFF, 0));
    }
  }

  void SetCmosRatios(uint8_t t5, uint8_t t7, uint8_t t8, uint8_t t9) {
    board.Cmos().SetByte(kCmosT5, t5);
    board.Cmos().SetByte(kCmosT7, t7);
    board.Cmos().SetByte(kCmosT8, t8);
    board.Cmos().SetByte(kCmosT9, t9);
  }

  ItemRequest Apply(TurboProfileItem& item, uint32_t word, uint32_t flags = StoreFlag) {
    request = {};
    request.Value = word;
    request.Flags = flags;
    item.Set(request);
    return request;
  }

  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }

  friend class RecordingItem;
  sim::Board board;
  test::LibraryOnBoard library{board};
  // Deques, so that the items stay where the slots point.
  std::deque<RecordingItem> doubles;
  std::deque<OwnedCmosItem> cmos;
  std::vector<SetCall> sets;
  std::vector<SlotIndex> gets;
  ItemRequest request = {};  // the caller's request of the last Apply
};

void RecordingItem::Set(ItemRequest& r) {
  EXPECT_TRUE(r.Flags & StoreFlag) << SlotName(slot_);
  test_.sets.push_back({slot_, r.Value, &r == &test_.request, r.Flags, test_.Ec().Log().size()});
  r.Status = 0x77;  // never looked at
  if (OnSet) OnSet(r);
}

void RecordingItem::Get(ItemRequest& r) {
  test_.gets.push_back(slot_);
  r.Value = Answer;
  r.Status = StatusOk;
}

// The targets an apply table sets, in order, through the caller's request.
std::vector<SetCall> TargetSets(const Values& values) {
  std::vector<SetCall> calls;
  for (size_t k = 0; k < TurboTargetCount; ++k)
    if (values[k] != kSkip) calls.push_back({TurboTargets[k].Slot, values[k], true});
  return calls;
}

std::vector<SetCall> Concat(std::vector<SetCall> a, const std::vector<SetCall>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What every application sets first, with its own request.
const std::vector<SetCall> kClearFirst = {{SlotItem0B24FF55, 0, false}};

// After profile A or B: the core-voltage mode c, then the rest.
std::vector<SetCall> ProfileFollowUps(uint32_t c) {
  return {{SlotCoreVoltageMode, c, true}, {SlotItem0BFF0023, 0, true}, {SlotItem03FF0054, 1, true},
          {SlotItem03FF0059, 2, true}, {SlotItem03FF0052, 0, true}, {SlotItem03FF0053, 0, true},
          {SlotItem0BFF0021, 0, true}, {SlotItem0BFF0022, 0, true}};
}

const std::vector<SetCall> kDefaultsFollowUps = {
    {SlotTuningChangeMarker, 1, true}, {SlotCoreVoltageMode, 0, true}, {SlotItem03FF0054, 0xFF, true},
    {SlotItem03FF0059, 0, true},       {SlotItem03FF0052, 0, true}, {SlotItem03FF0053, 0, true},
    {SlotItem0BFF0021, 0, true},       {SlotItem0BFF0022, 0, true}};

const Values kDefaults = {0, 0, 1000000, 1, 0, 0, 0, 0, 0, 0, 0};

// The page-2 clear, as the controller logs it.
const std::vector<sim::EmbeddedController::Transaction> kEcTurboClear = {
    {0x81, 0, 0xFF, 2, {}}, {0x81, 2, 0x47, 0, {}}, {0x81, 2, 0x48, 0, {}}, {0x81, 2, 0xFF, 0, {}}};

TEST_F(TurboEngineTest, AProcessorWithItsOwnKeyLoadsItsLevel3RowsAndReadsNoPlatformInfo) {
  InstallAll();
  InstallCmosItems();
  const size_t mark = board.Trace().Mark();
  TurboProfileItem item(kTurboDescriptor);
  EXPECT_EQ(item.Supported, 1);
  EXPECT_EQ(item.ProfileLevel, 3);
  EXPECT_EQ(item.TableA, &TurboApplyTableA);
  EXPECT_EQ(item.TableB, &TurboApplyTableB);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), RowValues(TurboModelTableA.Rows[kRowK18]));
  EXPECT_EQ(ApplyValues(TurboApplyTableB), RowValues(TurboModelTableB.Rows[kRowK18]));
  EXPECT_TRUE(sets.empty()) << "building sets nothing";
  EXPECT_TRUE(gets.empty());
  for (const std::string& read : test::ProcessorReads(board.Trace(), mark)) EXPECT_NE(read, "rdmsr 0xce");
  ItemRequest get = {};
  item.Get(get);
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, 1u);
}

// QEMU's processor: only leaf 1 is read (once per level-3 row of each
// table), no model-specific register, and nothing is loaded.
TEST_F(TurboEngineTest, AProcessorThatMatchesNothingReadsOnlyItsSignature) {
  Seat(kQemu64, "QEMU Virtual CPU version 2.5+", 0);
  const size_t mark = board.Trace().Mark();
  TurboProfileItem item(kTurboDescriptor);
  EXPECT_EQ(item.Supported, 0);
  EXPECT_EQ(test::ProcessorReads(board.Trace(), mark), std::vector<std::string>(2 * TurboKeyCount, "cpuid 0x1"));
  Values skipped;
  skipped.fill(kSkip);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), skipped);
  EXPECT_EQ(ApplyValues(TurboApplyTableB), skipped);
}

// The catch-all: profile A gives T5 the single-core ratio and, with every
// core unlocked, T6-T9 the ratios for 1, 2, 3 and 4 cores; profile B gives
// all of them the single-core ratio. Each CMOS byte is read once.
TEST_F(TurboEngineTest, TheCatchAllReadsPlatformInfoBinsAndEachCmosRatioOnce) {
  Seat(kCoffeeLake, kCoffeeLake8700K, 7);
  InstallCmosItems();
  SetCmosRatios(45, 44, 43, 42);
  const size_t mark = board.Trace().Mark();
  TurboProfileItem item(kTurboDescriptor);
  EXPECT_EQ(item.Supported, 1);
  std::vector<std::string> perTable(TurboKeyCount, "cpuid 0x1");
  perTable.insert(perTable.end(), {"rdmsr 0xce", "rdmsr 0x194"});
  std::vector<std::string> expected = perTable;
  expected.insert(expected.end(), perTable.begin(), perTable.end());
  EXPECT_EQ(test::ProcessorReads(board.Trace(), mark), expected);

  std::vector<sim::Access> cmosPorts;
  for (const sim::Access& a : board.Trace().Since(mark))
    if (a.Kind == sim::AccessKind::PortRead || a.Kind == sim::AccessKind::PortWrite) cmosPorts.push_back(a);
  using sim::PortIn;
  using sim::PortOut;
  EXPECT_EQ(cmosPorts, (std::vector<sim::Access>{PortOut(0x70, kCmosT5), PortIn(0x71, 45), PortOut(0x70, kCmosT7),
                                                 PortIn(0x71, 44), PortOut(0x70, kCmosT8), PortIn(0x71, 43),
                                                 PortOut(0x70, kCmosT9), PortIn(0x71, 42)}));
  EXPECT_EQ(ApplyValues(TurboApplyTableA), (Values{1, 0, 1000000, 2, 0, 47, 47, 46, 45, 44, 0}));
  EXPECT_EQ(ApplyValues(TurboApplyTableB), (Values{1, 0, 1000000, 2, 0, 47, 47, 47, 47, 47, 0}));
}

// The fill, case by case: T5 to T9 of both tables after building (level 3)
// and after one or two step-downs, with CMOS ratios 30, 31, 32, 33.
struct FillCase {
  const char* Name;
  uint8_t Bins;
  bool ProgrammableRatios;
  uint16_t StepDowns;
  std::array<uint32_t, 5> A;
  std::array<uint32_t, 5> B;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.Name; }

class FillCases : public TurboEngineTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillCases, PatchT5ToT9ByBinsAndLevel) {
  const FillCase& c = GetParam();
  Seat(kCoffeeLake, kCoffeeLake8700K, c.Bins, c.ProgrammableRatios);
  InstallCmosItems();
  SetCmosRatios(30, 31, 32, 33);
  TurboProfileItem item(kTurboDescriptor);
  for (uint16_t i = 0; i < c.StepDowns; ++i) Apply(item, StepDownFlag, 0);
  EXPECT_EQ(item.ProfileLevel, 3 - c.StepDowns);
  for (const auto& [table, expected] : {std::pair{&TurboApplyTableA, c.A}, std::pair{&TurboApplyTableB, c.B}}) {
    const Values v = ApplyValues(*table);
    EXPECT_EQ((std::array<uint32_t, 5>{v[5], v[6], v[7], v[8], v[9]}), expected)
        << (table == &TurboApplyTableA ? "table A" : "table B");
    // The rest of the row stays as the catch-all holds it.
    EXPECT_EQ((Values{v[0], v[1], v[2], v[3], v[4], 0, 0, 0, 0, 0, v[10]}),
              (Values{1, 0, 1000000, 2, 0, 0, 0, 0, 0, 0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    CatchAll, FillCases,
    ::testing::Values(FillCase{"Unlocked", 7, true, 0, {32, 32, 33, 34, 35}, {32, 32, 32, 32, 32}},
                      FillCase{"UnlockedLevel2", 7, true, 1, {31, 31, 32, 33, 34}, {31, 31, 31, 31, 31}},
                      FillCase{"UnlockedLevel1", 7, true, 2, {30, 30, 31, 32, 33}, {30, 30, 30, 30, 30}},
                      FillCase{"ThreeBins", 3, true, 0, {32, 0, 0, 0, 0}, {32, 0, 0, 0, 0}},
                      FillCase{"ThreeBinsLevel2", 3, true, 1, {31, 0, 0, 0, 0}, {31, 0, 0, 0, 0}},
                      FillCase{"NoBins", 0, true, 0, {30, 0, 0, 0, 0}, {30, 0, 0, 0, 0}},
                      FillCase{"FixedRatioLimits", 7, false, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
                      FillCase{"FixedRatioLimitsLevel2", 7, false, 1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The Gets of a fill run in table order, one per patched entry, the cached
// CMOS items answering the later ones.
TEST_F(TurboEngineTest, FillGetsRunInTableOrder) {
  Seat(kCoffeeLake, kCoffeeLake8700K, 7);
  for (size_t i = 0; i < 4; ++i) Install(kCmosSlots[i]).Answer = 40 + static_cast<uint32_t>(i);
  TurboProfileItem item(kTurboDescriptor);
  EXPECT_EQ(gets, (std::vector<SlotIndex>{SlotCmosSingleCoreRatio, SlotCmosSingleCoreRatio, SlotCmosCoreRatio2,
                                          SlotCmosCoreRatio3, SlotCmosCoreRatio4, SlotCmosSingleCoreRatio,
                                          SlotCmosSingleCoreRatio, SlotCmosSingleCoreRatio, SlotCmosSingleCoreRatio,
                                          SlotCmosSingleCoreRatio}));
  EXPECT_EQ(ApplyValues(TurboApplyTableA), (Values{1, 0, 1000000, 2, 0, 42, 42, 43, 44, 45, 0}));
}

// Without the overclocking group's CMOS items (or without one of them) the
// entries they would fill keep the row's values.
TEST_F(TurboEngineTest, AnAbsentCmosItemLeavesItsEntriesAsTheyWere) {
  Seat(kCoffeeLake, kCoffeeLake8700K, 7);
  {
    TurboProfileItem item(kTurboDescriptor);
    EXPECT_EQ(ApplyValues(TurboApplyTableA), RowValues(TurboModelTableA.Rows[kRowCatchAll]));
    EXPECT_EQ(ApplyValues(TurboApplyTableB), RowValues(TurboModelTableB.Rows[kRowCatchAll]));
  }
  InstallCmosItems();
  SetCmosRatios(30, 31, 32, 33);
  gItemSlots[SlotCmosCoreRatio2] = nullptr;
  TurboProfileItem item(kTurboDescriptor);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), (Values{1, 0, 1000000, 2, 0, 32, 32, 0, 34, 35, 0}));
}

// A later step-down fills from the bytes read while building, whatever CMOS
// holds by then.
TEST_F(TurboEngineTest, AStepDownReusesTheCmosRatiosReadWhileBuilding) {
  Seat(kCoffeeLake, kCoffeeLake8700K, 7);
  InstallCmosItems();
  SetCmosRatios(30, 31, 32, 33);
  TurboProfileItem item(kTurboDescriptor);
  SetCmosRatios(50, 51, 52, 53);
  Apply(item, StepDownFlag, 0);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), (Values{1, 0, 1000000, 2, 0, 31, 31, 32, 33, 34, 0}));
}

// The whole sequence of Sets of one request, into recording items.
struct ApplyCase {
  const char* Name;
  uint32_t Signature;
  const std::string* Brand;
  uint32_t Word;
  std::vector<SetCall> Expected;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.Name; }

class ApplyCases : public TurboEngineTest, public ::testing::WithParamInterface<ApplyCase> {};

// The engine's own Set of 0x0B24FF55 comes before the controller is
// cleared; every other Set after it, through the caller's request but for
// selector 2's marker. The caller gets its request back with status 1 and
// the last value set.
TEST_P(ApplyCases, SetTheTargetsAndFollowUpsInOrder) {
  const ApplyCase& c = GetParam();
  Seat(c.Signature, *c.Brand, 7);
  TurboProfileItem item(kTurboDescriptor);
  InstallAll();
  Ec().ClearLog();
  const ItemRequest back = Apply(item, c.Word);
  EXPECT_EQ(sets, c.Expected);
  EXPECT_EQ(Ec().Log(), kEcTurboClear);
  EXPECT_EQ(Ec().Page(), 0);
  for (size_t i = 0; i < sets.size(); ++i)
    EXPECT_EQ(sets[i].EcTransactions, i == 0 ? 0u : kEcTurboClear.size()) << i;
  EXPECT_EQ(back.Status, StatusOk);
  EXPECT_EQ(back.Value, 0u);
  EXPECT_EQ(back.Flags, StoreFlag);
  EXPECT_EQ(item.Supported, c.Signature == kQemu64 ? 0 : 1);
}

const Values kK18A = {1, 0, 1000000, 2, 42, 45, 45, 44, 44, 44, 24};
const Values kK18B = {1, 0, 1000000, 2, 42, 48, 48, 48, 48, 48, 24};

INSTANTIATE_TEST_SUITE_P(
    Selectors, ApplyCases,
    ::testing::Values(
        ApplyCase{"ProfileA", 0x000906E9, &kKabyLake7700K, 1,
                  Concat(Concat(Concat(kClearFirst, TargetSets(kK18A)), {{SlotTuningChangeMarker, 1, true}}),
                         ProfileFollowUps(3))},
        // Only bits 0-3 select.
        ApplyCase{"ProfileAFromBits0To3", 0x000906E9, &kKabyLake7700K, 0x3FFFFFF1,
                  Concat(Concat(Concat(kClearFirst, TargetSets(kK18A)), {{SlotTuningChangeMarker, 1, true}}),
                         ProfileFollowUps(3))},
        // T5 48 above T4 42: marked as changed, with a request of its own.
        ApplyCase{"ProfileB", 0x000906E9, &kKabyLake7700K, 2,
                  Concat(Concat(Concat(kClearFirst, TargetSets(kK18B)), {{SlotTuningChangeMarker, 1, false}}),
                         ProfileFollowUps(3))},
        ApplyCase{"Defaults", 0x000906E9, &kKabyLake7700K, 0,
                  Concat(Concat(kClearFirst, TargetSets(kDefaults)), kDefaultsFollowUps)},
        ApplyCase{"DefaultsFromSelector3", 0x000906E9, &kKabyLake7700K, 3,
                  Concat(Concat(kClearFirst, TargetSets(kDefaults)), kDefaultsFollowUps)},
        ApplyCase{"DefaultsFromSelector15", 0x000906E9, &kKabyLake7700K, 15,
                  Concat(Concat(kClearFirst, TargetSets(kDefaults)), kDefaultsFollowUps)},
        // Another stepping of the same model takes core-voltage mode 2.
        ApplyCase{"CatchAllProfileA", kCoffeeLake, &kCoffeeLake8700K, 1,
                  Concat(Concat(Concat(kClearFirst, TargetSets(RowValues(TurboModelTableA.Rows[kRowCatchAll]))),
                                {{SlotTuningChangeMarker, 1, true}}),
                         ProfileFollowUps(2))},
        // No row: no target is set; T5 and T4 both read 0xFFFF, so the
        // marker is cleared; the follow-ups run as usual.
        ApplyCase{"NoRowProfileA", kQemu64, &kCoffeeLake8700K, 1,
                  Concat(Concat(kClearFirst, {{SlotTuningChangeMarker, 1, true}}), ProfileFollowUps(2))},
        ApplyCase{"NoRowProfileB", kQemu64, &kCoffeeLake8700K, 2,
                  Concat(Concat(kClearFirst, {{SlotTuningChangeMarker, 0, false}}), ProfileFollowUps(2))},
        ApplyCase{"NoRowDefaults", kQemu64, &kCoffeeLake8700K, 0,
                  Concat(Concat(kClearFirst, TargetSets(kDefaults)), kDefaultsFollowUps)}),
    [](const auto& info) { return std::string(info.param.Name); });

// Selector 2 marks a change only when T5 is above T4 in table B; equal
// values clear the marker.
TEST_F(TurboEngineTest, ProfileBClearsTheMarkerWhenT5IsNotAboveT4) {
  Seat(kCoffeeLake, kCoffeeLake8700K, 7);
  TurboProfileItem item(kTurboDescriptor);
  InstallAll();
  TurboApplyTableB.Entries[4].ApplyValue = 0x10030;  // T4: low half-word 0x30
  TurboApplyTableB.Entries[5].ApplyValue = 0x30;      // T5: 0x30, not above
  Apply(item, 2);
  ASSERT_GT(sets.size(), 12u);
  EXPECT_EQ(sets[12], (SetCall{SlotTuningChangeMarker, 0, false}));
  sets.clear();
  TurboApplyTableB.Entries[5].ApplyValue = 0x31;
  Apply(item, 2);
  EXPECT_EQ(sets[12], (SetCall{SlotTuningChangeMarker, 1, false}));
}

// A target that changes the request it was handed: the next Set still gets
// its own value, with StoreFlag ORed into whatever flags the target left.
TEST_F(TurboEngineTest, EachSetRewritesTheHandedOnRequest) {
  TurboProfileItem item(kTurboDescriptor);
  InstallAll();
  RecordingItem& customRatio = doubles[3];
  customRatio.OnSet = [](ItemRequest& r) {
    r.Value = 0x55;
    r.Flags = 0x100;
  };
  Apply(item, 1);
  ASSERT_GE(sets.size(), 6u);
  EXPECT_EQ(sets[4], (SetCall{SlotCustomizedRatio, 2, true}));
  EXPECT_EQ(sets[4].Flags, StoreFlag);
  EXPECT_EQ(sets[5], (SetCall{SlotItem0B24FF19, 42, true}));
  EXPECT_EQ(sets[5].Flags, 0x100u | StoreFlag);
  EXPECT_EQ(request.Flags, 0x100u | StoreFlag);
}

// Without StoreFlag only the steps before the profile run: 0x0B24FF55, the
// controller, and a step-down or a reset of the tables.
TEST_F(TurboEngineTest, WithoutStoreFlagOnlyTheLeadingStepsRun) {
  InstallAll();
  struct Case {
    uint32_t Word;
    uint16_t Level;
    Values A;
    Values B;
  };
  const Values level2A = RowValues(TurboModelTableA.Rows[kRowK18 + 1]);
  const Values level2B = RowValues(TurboModelTableB.Rows[kRowK18 + 1]);
  const Case cases[] = {
      {1, 3, kK18A, kK18B},
      {ReloadDefaultsFlag | 1, 3, kDefaults, kDefaults},
      {StepDownFlag | 2, 2, level2A, level2B},
      // Both flags: only the step-down.
      {StepDownFlag | ReloadDefaultsFlag, 2, level2A, level2B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.Word);
    TurboProfileItem item(kTurboDescriptor);
    sets.clear();
    Ec().ClearLog();
    const ItemRequest back = Apply(item, c.Word, 0);
    EXPECT_EQ(sets, kClearFirst);
    EXPECT_EQ(Ec().Log(), kEcTurboClear);
    EXPECT_EQ(back.Status, StatusOk);
    EXPECT_EQ(back.Value, c.Word);
    EXPECT_EQ(back.Flags, 0u);
    EXPECT_EQ(item.ProfileLevel, c.Level);
    EXPECT_EQ(ApplyValues(TurboApplyTableA), c.A);
    EXPECT_EQ(ApplyValues(TurboApplyTableB), c.B);
  }
}

// A step-down with a default selector lowers the level, and the defaults
// then replace the rows it loaded.
TEST_F(TurboEngineTest, AStepDownWithTheDefaultSelectorEndsAtTheDefaults) {
  TurboProfileItem item(kTurboDescriptor);
  InstallAll();
  Apply(item, StepDownFlag);
  EXPECT_EQ(item.ProfileLevel, 2);
  EXPECT_EQ(sets, Concat(Concat(kClearFirst, TargetSets(kDefaults)), kDefaultsFollowUps));
  EXPECT_EQ(ApplyValues(TurboApplyTableA), kDefaults);
  EXPECT_EQ(ApplyValues(TurboApplyTableB), kDefaults);
}

// Below level 1 no row matches: the tables keep the level-1 values while
// the level goes on down, through 0 to 65535, until it comes round to 3.
TEST_F(TurboEngineTest, StepDownsBelowLevel1KeepTheTablesAndWrapTheLevel) {
  TurboProfileItem item(kTurboDescriptor);
  for (int i = 0; i < 3; ++i) Apply(item, StepDownFlag, 0);
  EXPECT_EQ(item.ProfileLevel, 0);
  const Values level1A = RowValues(TurboModelTableA.Rows[kRowK18 + 2]);
  const Values level1B = RowValues(TurboModelTableB.Rows[kRowK18 + 2]);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), level1A);
  EXPECT_EQ(ApplyValues(TurboApplyTableB), level1B);
  Apply(item, StepDownFlag, 0);
  EXPECT_EQ(item.ProfileLevel, 65535);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), level1A);
  EXPECT_EQ(ApplyValues(TurboApplyTableB), level1B);
  // The last of 65,536 step-downs in all brings it back to 4, then 3.
  item.ProfileLevel = 4;
  Apply(item, StepDownFlag, 0);
  EXPECT_EQ(item.ProfileLevel, 3);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), kK18A);
  EXPECT_EQ(ApplyValues(TurboApplyTableB), kK18B);
}

// Profile B takes the row number that profile A's search found.
TEST_F(TurboEngineTest, AStepDownLoadsProfileBFromProfileAsRow) {
  TurboProfileItem item(kTurboDescriptor);
  Apply(item, StepDownFlag, 0);
  EXPECT_EQ(ApplyValues(TurboApplyTableA), RowValues(TurboModelTableA.Rows[kRowK18 + 1]));
  EXPECT_EQ(ApplyValues(TurboApplyTableB), RowValues(TurboModelTableB.Rows[kRowK18 + 1]));
}

// Every slot empty: nothing to set, and the request still completes.
TEST_F(TurboEngineTest, EmptySlotsAreSkipped) {
  TurboProfileItem item(kTurboDescriptor);
  for (uint32_t word : {0u, 1u, 2u, StepDownFlag | 1}) {
    const ItemRequest back = Apply(item, word);
    EXPECT_EQ(back.Status, StatusOk);
  }
  // Only the performance group's own items present, as on this branch.
  const SlotIndex own[] = {SlotItem0B24FF55, SlotItem0B24FF19, SlotSingleCoreRatio, SlotCoreRatio1,
                           SlotCoreRatio2, SlotCoreRatio3, SlotCoreRatio4, SlotItem0BFF0021,
                           SlotItem0BFF0022, SlotItem0BFF0023};
  for (SlotIndex slot : own) Install(slot);
  ResetTurboTables();
  for (size_t k = 0; k < TurboTargetCount; ++k) TurboApplyTableA.Entries[k].ApplyValue = kK18A[k];
  Apply(item, 1);
  EXPECT_EQ(sets, (std::vector<SetCall>{{SlotItem0B24FF55, 0, false}, {SlotItem0B24FF19, 42, true},
                                        {SlotSingleCoreRatio, 45, true}, {SlotCoreRatio1, 45, true},
                                        {SlotCoreRatio2, 44, true}, {SlotCoreRatio3, 44, true},
                                        {SlotCoreRatio4, 44, true}, {SlotItem0BFF0023, 0, true},
                                        {SlotItem0BFF0021, 0, true}, {SlotItem0BFF0022, 0, true}}));
}

// Through the loaded image on the default board, as another firmware
// component calls it.
class TurboProtocolTest : public test::DriverTest {
 protected:
  // Every byte the turbo profile writes holds something else beforehand,
  // so that every write shows.
  void SeedTargets() {
    oc = board.Variables().Find(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid)->Data;
    for (uint32_t offset : {0x0F7Cu, 0x0002u, 0x0003u, 0x1EDFu, 0x1F08u, 0x1F31u, 0x1F5Au, 0x2371u, 0x0153u,
                            0x0154u, 0x0159u, 0x015Au})
      oc.at(offset) = 0x5A;
    board.Variables().Seed(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid, sim::kSetupAttributes, oc);
    setup = board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data;
    setup.at(0x1040) = 0x5A;
    board.Variables().Seed(u"Setup", sim::kSetupVariableGuid, sim::kSetupAttributes, setup);
    auto& ec = board.Device<sim::EmbeddedController>();
    ec.SetRam(2, 0x47, 0x5A);
    ec.SetRam(2, 0x48, 0x5A);
  }

  // The fields each write of the variable store changed, in write order,
  // as "variable@offset=value" for every changed byte.
  std::vector<std::string> Writes(size_t from) {
    std::map<std::u16string, std::vector<uint8_t>> last = {{u"VARSTORE_VXTQ_SETTINGS_NAME", oc}, {u"Setup", setup}};
    std::vector<std::string> out;
    const auto& writes = board.Variables().Writes();
    for (size_t w = from; w < writes.size(); ++w) {
      const sim::VariableWrite& write = writes[w];
      std::vector<uint8_t>& before = last[write.Name];
      std::string name(write.Name.begin(), write.Name.end());
      if (name == "VARSTORE_VXTQ_SETTINGS_NAME") name = "Oc";
      std::string line = name;
      for (size_t i = 0; i < write.Data.size(); ++i)
        if (i >= before.size() || before[i] != write.Data[i]) {
          char text[24];
          std::snprintf(text, sizeof(text), " 0x%zX=%u", i, write.Data[i]);
          line += text;
        }
      out.push_back(line);
      before = write.Data;
    }
    return out;
  }

  std::vector<uint8_t> oc, setup;
};

TEST_F(TurboProtocolTest, ProfileAWritesThePerformanceGroupsTargetsInOrderAndClearsTheController) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  SeedTargets();
  const size_t from = board.Variables().Writes().size();
  protocol->SetTurboProfile(1);
  // T0 to T10 in order: "Customized ratio setting" (T3, value 2) clears T6
  // to T9 and sets the marker before the loop writes T4 to T10; then the
  // marker, 0x03FF0055 (3 for this signature), 0x0BFF0023, 0x03FF0054,
  // 0x03FF0059, 0x03FF0052, 0x03FF0053, 0x0BFF0021 and 0x0BFF0022. A line
  // names the bytes that changed.
  EXPECT_EQ(Writes(from),
            (std::vector<std::string>{"Oc 0xF7C=0",   "Oc 0x0=1",       "Oc",           "Oc",
                                      "Oc 0x2266=2",  "Oc 0x1EDF=0",    "Oc 0x1F08=0",  "Oc 0x1F31=0",
                                      "Oc 0x1F5A=0",  "Setup 0x4FA=1",  "Oc 0x2=42 0x3=0", "Oc 0x2371=45",
                                      "Oc 0x1EDF=45", "Oc 0x1F08=44",   "Oc 0x1F31=44", "Oc 0x1F5A=44",
                                      "Oc 0xFF=24",   "Setup",          "Oc 0x292=3",   "Setup 0x1040=0",
                                      "Setup 0x4F8=1", "Oc 0x2267=2",   "Oc",           "Oc",
                                      "Oc 0x153=0 0x154=0", "Oc 0x159=0 0x15A=0"}));
  const auto& ec = board.Device<sim::EmbeddedController>();
  EXPECT_EQ(ec.Ram(2, 0x47), 0);
  EXPECT_EQ(ec.Ram(2, 0x48), 0);
  EXPECT_EQ(ec.Page(), 0);
}

TEST_F(TurboProtocolTest, ProfileBAndTheDefaults) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  SeedTargets();
  size_t from = board.Variables().Writes().size();
  protocol->SetTurboProfile(2);
  EXPECT_EQ(Writes(from),
            (std::vector<std::string>{"Oc 0xF7C=0",   "Oc 0x0=1",       "Oc",           "Oc",
                                      "Oc 0x2266=2",  "Oc 0x1EDF=0",    "Oc 0x1F08=0",  "Oc 0x1F31=0",
                                      "Oc 0x1F5A=0",  "Setup 0x4FA=1",  "Oc 0x2=42 0x3=0", "Oc 0x2371=48",
                                      "Oc 0x1EDF=48", "Oc 0x1F08=48",   "Oc 0x1F31=48", "Oc 0x1F5A=48",
                                      "Oc 0xFF=24",   "Setup",          "Oc 0x292=3",   "Setup 0x1040=0",
                                      "Setup 0x4F8=1", "Oc 0x2267=2",   "Oc",           "Oc",
                                      "Oc 0x153=0 0x154=0", "Oc 0x159=0 0x15A=0"}));
  SeedTargets();
  from = board.Variables().Writes().size();
  protocol->SetTurboProfile(0);
  // The defaults: T3 = 1 clears T5 and sets the marker; 0x0BFF0023 (Setup
  // 0x1040) is left alone and 0x03FF0054 gets 0xFF.
  EXPECT_EQ(Writes(from),
            (std::vector<std::string>{"Oc 0xF7C=0",  "Oc 0x0=0",    "Oc",          "Oc",          "Oc 0x2266=1",
                                      "Oc 0x2371=0", "Setup",       "Oc 0x2=0 0x3=0", "Oc",       "Oc 0x1EDF=0",
                                      "Oc 0x1F08=0", "Oc 0x1F31=0", "Oc 0x1F5A=0", "Oc 0xFF=0",   "Setup",
                                      "Oc 0x292=0",  "Setup 0x4F8=255", "Oc 0x2267=0", "Oc",      "Oc",
                                      "Oc 0x153=0 0x154=0", "Oc 0x159=0 0x15A=0"}));
  EXPECT_EQ(board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data.at(0x1040), 0x5A);
}

struct SupportCase {
  const char* Name;
  uint32_t Signature;
  uint8_t Bins;
  uint8_t Supported;
};

void PrintTo(const SupportCase& c, std::ostream* os) { *os << c.Name; }

class TurboSupport : public test::DriverTest, public ::testing::WithParamInterface<SupportCase> {};

// The byte is fixed when the item is built and stays through any request.
TEST_P(TurboSupport, GetTurboProfileWritesOneByteThatNoRequestChanges) {
  board.Cpu().SetSignature(GetParam().Signature);
  board.Cpu().SetMsr(MsrFlexRatio, uint64_t{GetParam().Bins} << 17);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (uint32_t word : {0xFFFFFFFFu, 1u, 2u, StepDownFlag, 0u}) {
    uint8_t bytes[3] = {0xA5, 0xA5, 0xA5};
    protocol->GetTurboProfile(&bytes[1]);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[1], GetParam().Supported);
    EXPECT_EQ(bytes[2], 0xA5);
    protocol->SetTurboProfile(word);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, TurboSupport,
                         ::testing::Values(SupportCase{"DefaultUnlocked7700K", 0x000906E9, 7, 1},
                                           SupportCase{"Locked7700KTakesTheCatchAll", 0x000906E9, 3, 1},
                                           SupportCase{"CatchAll", kCoffeeLake, 0, 1},
                                           SupportCase{"Qemu64", kQemu64, 0, 0},
                                           SupportCase{"OtherModel", 0x000806EA, 7, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A board whose controller never answers: the page-2 writes run to their
// bound and the variables are still written.
TEST_F(TurboProtocolTest, AnAbsentControllerDoesNotStopTheProfile) {
  board.Device<sim::EmbeddedController>().SetMode(sim::EmbeddedController::Mode::Absent);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  SeedTargets();
  protocol->SetTurboProfile(1);
  const auto& data = board.Variables().Find(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid)->Data;
  EXPECT_EQ(data.at(0x2371), 45);
  EXPECT_EQ(data.at(0x0F7C), 0);
}

}  // namespace
