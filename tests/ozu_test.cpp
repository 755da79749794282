// The Ozu overclocking group: its header, the overclocking mode with its
// option list and its "Manual" override from the core voltage field, and
// "Customized ratio setting": its descriptor flag from the processor, its Get
// and the Set that clears turbo ratios and sets the tuning-change marker
// through their slots.
#include <cstring>
#include <deque>

#include "core/arena.h"
#include "core/chains.h"
#include "core/firmware.h"
#include "items/cpu/overclocking.h"
#include "platform/sim_platform.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

constexpr ItemId kHeader = 0x090600A0, kOzuOverclocking = 0x09080000, kCustomizedRatio = 0x09060001;
constexpr uint32_t kCoreVoltageField = 0x292, kCustomRatioField = 0x2266, kMarkerField = 0x4FA;

const std::u16string kOcName = u"VARSTORE_VXTQ_SETTINGS_NAME";

std::vector<uint8_t> Bytes(sim::Board& board, const std::u16string& name, const EFI_GUID& guid) {
  return board.Variables().Find(name, guid)->Data;
}
std::vector<uint8_t> OcBytes(sim::Board& board) { return Bytes(board, kOcName, sim::kOcSettingsVariableGuid); }
std::vector<uint8_t> SetupBytes(sim::Board& board) { return Bytes(board, u"Setup", sim::kSetupVariableGuid); }

void PatchOc(sim::Board& board, uint32_t offset, std::vector<uint8_t> bytes) {
  auto data = OcBytes(board);
  std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
  board.Variables().Seed(kOcName, sim::kOcSettingsVariableGuid, sim::kSetupAttributes, data);
}

TEST_F(DriverTest, OzuHeaderReportsOneAndRefusesSet) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest get = Get(Item(kHeader));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, 1u);
  EXPECT_EQ(Set(Item(kHeader), 1).Status, StatusUnsupported);
  const ItemDescriptor d = test::DescriptorOf(Item(kHeader));
  EXPECT_EQ(d.Flags, 0x40000000u);
  EXPECT_EQ(d.Default, 1u);
}

// Six option names, positions 2 and 4 without one.
TEST_F(DriverTest, OzuOverclockingListsItsModes) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemDescriptor d = test::DescriptorOf(Item(kOzuOverclocking));
  EXPECT_STREQ(d.Name, "Ozu Overclocking");
  EXPECT_EQ(d.Flags, 0u);
  EXPECT_EQ(d.Default, 0u);
  EXPECT_EQ(d.Base, 0);
  EXPECT_EQ(d.Step, 0u);
  EXPECT_EQ(d.Count, 6u);
  EXPECT_EQ(d.Min, 0u);
  EXPECT_EQ(d.Max, 0u);
  ASSERT_NE(d.Options, nullptr);
  const char* const names[] = {"Auto", "Manual", nullptr, "Profile", nullptr, "Memory EPP"};
  for (size_t i = 0; i < 6; ++i) {
    if (names[i]) EXPECT_STREQ(d.Options[i], names[i]) << i;
    else EXPECT_EQ(d.Options[i], nullptr) << i;
  }
}

struct ModeCase {
  std::vector<uint8_t> Mode;  // bytes 0 and 1
  uint8_t CoreVoltage;        // byte 0x292
  uint32_t Reported;
};

class OzuMode : public DriverTest, public ::testing::WithParamInterface<ModeCase> {};

// The 2-byte mode, or "Manual" whenever the core voltage field is non-zero;
// status 1 also when the value equals Default 0.
TEST_P(OzuMode, ReadsManualWhileTheCoreVoltageFieldIsSet) {
  PatchOc(board, 0, GetParam().Mode);
  PatchOc(board, kCoreVoltageField, {GetParam().CoreVoltage});
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (int call = 0; call < 2; ++call) {
    const ItemRequest r = Get(Item(kOzuOverclocking));
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, GetParam().Reported);
  }
}

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << std::hex << "mode";
  for (uint8_t b : c.Mode) *os << " 0x" << int(b);
  *os << " core voltage 0x" << int(c.CoreVoltage);
}

INSTANTIATE_TEST_SUITE_P(Fields, OzuMode,
                         ::testing::Values(ModeCase{{5, 0}, 0, 5}, ModeCase{{5, 0}, 1, 1}, ModeCase{{0, 0}, 0x80, 1},
                                           ModeCase{{0, 0}, 0, 0}, ModeCase{{3, 1}, 0, 0x103},
                                           ModeCase{{3, 1}, 2, 1}),
                         test::PrintedName());

// The core voltage field is read through item 0x03FF0030 and its cache: a
// later change of the byte through 0x03FF0055 does not show.
TEST_F(DriverTest, OzuModeReadsTheCoreVoltageThroughItsItemsCache) {
  PatchOc(board, 0, {5, 0});
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Get(Item(kOzuOverclocking)).Value, 5u);
  Set(Item(0x03FF0055), 3);
  EXPECT_EQ(OcBytes(board)[kCoreVoltageField], 3);
  EXPECT_EQ(Get(Item(kOzuOverclocking)).Value, 5u);
}

// A mode that cannot be read is a failure, not "Auto".
TEST_F(DriverTest, OzuModeWithoutItsVariableFails) {
  board.Variables().Remove(kOcName, sim::kOcSettingsVariableGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest r = Get(Item(kOzuOverclocking));
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.Value, 0u);
}

TEST_F(DriverTest, OzuModeSetStoresTwoBytesOnlyWithStoreFlag) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Set(Item(kOzuOverclocking), 0x10305, 0).Status, StatusOk);
  EXPECT_TRUE(board.Variables().Writes().empty());
  std::vector<uint8_t> expected = OcBytes(board);
  expected[0] = 0x05;
  expected[1] = 0x03;
  EXPECT_EQ(Set(Item(kOzuOverclocking), 0x10305).Status, StatusOk);
  EXPECT_EQ(OcBytes(board), expected);
}

struct RatioFlags {
  uint64_t PlatformInfo;
  uint32_t Flags;
};

class CustomRatioFlags : public DriverTest, public ::testing::WithParamInterface<RatioFlags> {};

// Bit 26 when the processor's turbo ratio limits are not programmable
// (platform information bit 28 clear), read once at load.
TEST_P(CustomRatioFlags, ComeFromThePlatformInformation) {
  board.Cpu().SetMsr(MsrPlatformInfo, GetParam().PlatformInfo);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemDescriptor d = test::DescriptorOf(Item(kCustomizedRatio));
  EXPECT_STREQ(d.Name, "Customized ratio setting");
  EXPECT_EQ(d.Flags, GetParam().Flags);
  EXPECT_EQ(d.Count, 4u);
  EXPECT_EQ(d.Default, 0u);
  EXPECT_EQ(d.Options, nullptr);
  size_t reads = 0;
  for (const sim::Access& a : board.Trace().Entries())
    reads += a.Kind == sim::AccessKind::MsrRead && a.Address == MsrPlatformInfo;
  EXPECT_EQ(reads, 1u);
}

void PrintTo(const RatioFlags& c, std::ostream* os) { *os << std::hex << "MSR 0xCE 0x" << c.PlatformInfo; }

INSTANTIATE_TEST_SUITE_P(Registers, CustomRatioFlags,
                         ::testing::Values(RatioFlags{0x10000000, 0x40000000}, RatioFlags{0, 0x44000000},
                                           RatioFlags{0xFFFFFFFFEFFFFFFF, 0x44000000},
                                           RatioFlags{0x0000080030002A00, 0x40000000}),
                         test::PrintedName());

// 2 whatever the byte holds, also right after a Set of 1.
TEST_F(DriverTest, CustomRatioGetAlwaysReportsTwo) {
  PatchOc(board, kCustomRatioField, {0});
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (int call = 0; call < 2; ++call) {
    const ItemRequest r = Get(Item(kCustomizedRatio));
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, 2u);
    Set(Item(kCustomizedRatio), 1);
  }
  EXPECT_EQ(OcBytes(board)[kCustomRatioField], 1);
}

// --- The Set, with recorders in the slots it reaches -----------------------

// One Set that reached an item, as that item saw it.
struct Reached {
  SlotIndex Slot;
  uint32_t Value, Flags;
  const ItemRequest* Request;
};

std::vector<Reached> gReached;

// Records each Set, then hands it on to the item it stands in for, if any.
class Recorder final : public BoardItem {
 public:
  Recorder(SlotIndex slot, BoardItem* inner);
  void Set(ItemRequest& request) override;

  SlotIndex Slot;
  BoardItem* Inner;
};

Recorder::Recorder(SlotIndex slot, BoardItem* inner) : BoardItem(ItemDescriptor{}), Slot(slot), Inner(inner) {}

void Recorder::Set(ItemRequest& request) {
  gReached.push_back({Slot, request.Value, request.Flags, &request});
  if (Inner) Inner->Set(request);
  else request.Status = StatusOk;
}

// The general, overclocking and Ozu chains straight from the driver library;
// the performance group's turbo ratios, which this branch does not build,
// are recorders, and the marker's slot holds a recorder in front of the real
// marker.
class CustomRatioSet : public ::testing::Test {
 protected:
  CustomRatioSet() {
    sim::ConfigureDefaultBoard(board);
    PatchOc(board, kCustomRatioField, {0x5A});
    Reset();
    for (auto head : {InitGeneralItems, InitOverclockingItems, InitOzuOverclockingItems}) test::RunChain(head);
    for (const SlotIndex slot : kRatioSlots) gItemSlots[slot] = &recorders.emplace_back(slot, nullptr);
    gItemSlots[SlotTuningChangeMarker] = &recorders.emplace_back(SlotTuningChangeMarker,
                                                                 gItemSlots[SlotTuningChangeMarker]);
  }
  ~CustomRatioSet() override {
    Reset();
  }
  static void Reset() {
    gReached.clear();
  }
  BoardItem* CustomRatio() { return gItemSlots[SlotCustomizedRatio]; }

  static constexpr SlotIndex kRatioSlots[] = {SlotSingleCoreRatio, SlotCoreRatio1, SlotCoreRatio2,
                                              SlotCoreRatio3, SlotCoreRatio4};
  sim::Board board;
  test::LibraryOnBoard library{board};
  std::deque<Recorder> recorders;
};

struct ApplyCase {
  const char* Name;
  uint32_t Value, Flags;
  bool Stored;                 // byte 0x2266 takes the value
  std::vector<SlotIndex> Cleared;  // turbo ratios set to 0, in order
  bool Marked;                 // the marker is set to 1 through the caller's request
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.Name; }

class CustomRatioApply : public CustomRatioSet, public ::testing::WithParamInterface<ApplyCase> {};

// 0xFF changes nothing; other values are stored with StoreFlag; 1 and 2
// clear their turbo ratios, each with a request of its own, and set the
// marker with the caller's request, whose Value becomes 1 with StoreFlag.
TEST_P(CustomRatioApply, StoresClearsAndMarksAsTheValueSays) {
  const ApplyCase& c = GetParam();
  const std::vector<uint8_t> oc = OcBytes(board), setup = SetupBytes(board);
  ItemRequest request = {0, c.Value, c.Flags, 0, nullptr};
  CustomRatio()->Set(request);
  EXPECT_EQ(request.Status, StatusOk);

  std::vector<Reached> expected;
  for (const SlotIndex slot : c.Cleared) expected.push_back({slot, 0, StoreFlag, nullptr});
  if (c.Marked) expected.push_back({SlotTuningChangeMarker, 1, c.Flags | StoreFlag, &request});
  ASSERT_EQ(gReached.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gReached[i].Slot, expected[i].Slot) << i;
    EXPECT_EQ(gReached[i].Value, expected[i].Value) << i;
    EXPECT_EQ(gReached[i].Flags, expected[i].Flags) << i;
    if (expected[i].Request) EXPECT_EQ(gReached[i].Request, &request) << "the caller's own request";
    else EXPECT_NE(gReached[i].Request, &request) << "a request of its own";
  }

  std::vector<uint8_t> expectedOc = oc, expectedSetup = setup;
  if (c.Stored) expectedOc[kCustomRatioField] = static_cast<uint8_t>(c.Value);
  if (c.Marked) expectedSetup[kMarkerField] = 1;
  EXPECT_EQ(OcBytes(board), expectedOc);
  EXPECT_EQ(SetupBytes(board), expectedSetup);
  EXPECT_EQ(request.Value, c.Marked ? 1u : c.Value);
  EXPECT_EQ(request.Flags, c.Marked ? c.Flags | StoreFlag : c.Flags);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CustomRatioApply,
    ::testing::Values(
        ApplyCase{"UnchangedWithStoreFlag", 0xFF, StoreFlag, false, {}, false},
        ApplyCase{"UnchangedWithoutStoreFlag", 0xFF, 0, false, {}, false},
        ApplyCase{"SingleRatioStored", 1, StoreFlag, true, {SlotSingleCoreRatio}, true},
        ApplyCase{"SingleRatioNotStored", 1, 0, false, {SlotSingleCoreRatio}, true},
        ApplyCase{"PerCoreRatiosNotStored", 2, 0, false,
                  {SlotCoreRatio1, SlotCoreRatio2, SlotCoreRatio3, SlotCoreRatio4}, true},
        ApplyCase{"PerCoreRatiosStored", 2, StoreFlag | ApplyFlag, true,
                  {SlotCoreRatio1, SlotCoreRatio2, SlotCoreRatio3, SlotCoreRatio4}, true},
        ApplyCase{"ZeroStoredOnly", 0, StoreFlag, true, {}, false},
        ApplyCase{"ThreeStoredOnly", 3, StoreFlag, true, {}, false},
        ApplyCase{"ThreeNotStored", 3, 0, false, {}, false}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.Name); });

// Absent items are skipped: with neither the turbo ratios nor the marker
// built, the Set still stores its value and reports 1.
TEST_F(CustomRatioSet, AbsentItemsAreSkipped) {
  for (const SlotIndex slot : kRatioSlots) gItemSlots[slot] = nullptr;
  gItemSlots[SlotTuningChangeMarker] = nullptr;
  const std::vector<uint8_t> setup = SetupBytes(board);
  for (const uint32_t value : {1u, 2u}) {
    ItemRequest request = {0, value, StoreFlag, 0, nullptr};
    CustomRatio()->Set(request);
    EXPECT_EQ(request.Status, StatusOk);
    EXPECT_EQ(request.Value, 1u);
    EXPECT_EQ(OcBytes(board)[kCustomRatioField], value);
  }
  EXPECT_TRUE(gReached.empty());
  EXPECT_EQ(SetupBytes(board), setup);
}

// A value to be stored that does not reach the store is reported as a
// failure; the ratios are still cleared and the marker still set.
TEST_F(CustomRatioSet, AStoreThatFailsIsReported) {
  board.Variables().Remove(kOcName, sim::kOcSettingsVariableGuid);
  ItemRequest request = {0, 1, StoreFlag, 0, nullptr};
  CustomRatio()->Set(request);
  EXPECT_EQ(request.Status, StatusFailed);
  EXPECT_EQ(request.Value, 1u);
  ASSERT_EQ(gReached.size(), 2u);
  EXPECT_EQ(gReached[0].Slot, SlotSingleCoreRatio);
  EXPECT_EQ(gReached[1].Slot, SlotTuningChangeMarker);
  EXPECT_EQ(SetupBytes(board)[kMarkerField], 1);
  request = {0, 3, StoreFlag, 0, nullptr};
  CustomRatio()->Set(request);
  EXPECT_EQ(request.Status, StatusFailed);
}

// An absent core voltage item counts as 0.
TEST_F(CustomRatioSet, OzuModeWithoutTheCoreVoltageItemReadsItsOwnField) {
  PatchOc(board, 0, {3, 0});
  PatchOc(board, kCoreVoltageField, {1});
  gItemSlots[SlotCoreVoltageField] = nullptr;
  ItemRequest r = {};
  gItemSlots[SlotOzuOverclocking]->Get(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 3u);
}

// On the loaded image the performance group is not built: a Set of 2 skips
// the four turbo ratios and still stores and marks.
TEST_F(DriverTest, CustomRatioSkipsTheUnbuiltTurboRatios) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ItemRequest request = Set(Item(kCustomizedRatio), 2);
  EXPECT_EQ(request.Status, StatusOk);
  EXPECT_EQ(request.Value, 1u);
  EXPECT_EQ(OcBytes(board)[kCustomRatioField], 2);
  EXPECT_EQ(SetupBytes(board)[kMarkerField], 1);
}

}  // namespace
