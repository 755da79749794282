// The general group: its constants and fixed values, "P State Control" and
// the tuning-change marker in "Setup", and a board without "Setup".
#include "tests/fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

constexpr ItemId kHeader = 0x000600A0, kClosing = 0x0006000C, kNewCpuInstalled = 0x00070005;
constexpr ItemId kPStateControl = 0x00070007, kTuningChangeMarker = 0x00070008;

std::vector<uint8_t> SetupBytes(sim::Board& board) {
  return board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data;
}

void SetSetupByte(sim::Board& board, uint32_t offset, uint8_t value) {
  auto data = SetupBytes(board);
  data.at(offset) = value;
  board.Variables().Seed(u"Setup", sim::kSetupVariableGuid, sim::kSetupAttributes, data);
}

struct Fixed {
  ItemId Id;
  const char* Name;
  uint32_t Value;
};

void PrintTo(const Fixed& f, std::ostream* os) { *os << std::hex << "item 0x" << f.Id; }

class FixedItem : public DriverTest, public ::testing::WithParamInterface<Fixed> {};

// The constants report status 1 even when the value equals their Default;
// nothing here is ever written, and no Get or Set reaches the platform.
TEST_P(FixedItem, GetsItsValueAndRefusesEverySet) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(GetParam().Id);
  ItemDescriptor d = {};
  item->GetDescriptor(d);
  if (GetParam().Name) EXPECT_STREQ(d.Name, GetParam().Name);
  else EXPECT_EQ(d.Name, nullptr);
  EXPECT_EQ(d.Flags, 0x40000000u);
  const size_t mark = board.Trace().Mark();
  for (uint32_t flags : {0u, StoreFlag, StoreFlag | ApplyFlag}) {
    const ItemRequest set = Set(item, 7, flags);
    EXPECT_EQ(set.Status, StatusUnsupported);
    EXPECT_EQ(set.Value, 7u);
    const ItemRequest get = Get(item);
    EXPECT_EQ(get.Status, StatusOk);
    EXPECT_EQ(get.Value, GetParam().Value);
  }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

INSTANTIATE_TEST_SUITE_P(Items, FixedItem,
                         ::testing::Values(Fixed{kHeader, nullptr, 0}, Fixed{0x00060001, "Item flag", 0x40},
                                           Fixed{0x00060008, "Item capability", 0},
                                           Fixed{0x00060009, "Item control", 0},
                                           Fixed{kNewCpuInstalled, "New CPU Installed", 0},
                                           Fixed{kClosing, nullptr, 0}),
                         test::PrintedName());

// "New CPU Installed" describes a switch of two values yet holds none.
TEST_F(DriverTest, NewCpuInstalledDescribesTwoValues) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ItemDescriptor d = {};
  Item(kNewCpuInstalled)->GetDescriptor(d);
  EXPECT_EQ(d.Step, 1u);
  EXPECT_EQ(d.Count, 2u);
  EXPECT_EQ(d.Default, 0u);
}

struct Stored {
  ItemId Id;
  uint32_t Offset;
  uint8_t Byte;
  uint32_t Status;
};

void PrintTo(const Stored& s, std::ostream* os) {
  *os << std::hex << "item 0x" << s.Id << " byte 0x" << int(s.Byte);
}

class SetupItem : public DriverTest, public ::testing::WithParamInterface<Stored> {};

// 0x21 exactly when the byte equals the item's Default: 1 for
// "P State Control", 0 for the marker.
TEST_P(SetupItem, GetReportsTheSetupByte) {
  SetSetupByte(board, GetParam().Offset, GetParam().Byte);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (int call = 0; call < 2; ++call) {
    const ItemRequest r = Get(Item(GetParam().Id));
    EXPECT_EQ(r.Status, GetParam().Status);
    EXPECT_EQ(r.Value, GetParam().Byte);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, SetupItem,
                         ::testing::Values(Stored{kPStateControl, 0x4F4, 1, StatusOkDefault},
                                           Stored{kPStateControl, 0x4F4, 0, StatusOk},
                                           Stored{kPStateControl, 0x4F4, 2, StatusOk},
                                           Stored{kTuningChangeMarker, 0x4FA, 0, StatusOkDefault},
                                           Stored{kTuningChangeMarker, 0x4FA, 1, StatusOk}),
                         test::PrintedName());

// Setting the marker, as the turbo profile does, rewrites "Setup" with one
// byte changed.
TEST_F(DriverTest, SettingTheMarkerChangesOnlyItsByteOfSetup) {
  SetSetupByte(board, 0x4F9, 0x5A);
  SetSetupByte(board, 0x4FB, 0xA5);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  std::vector<uint8_t> expected = SetupBytes(board);
  expected[0x4FA] = 1;
  EXPECT_EQ(Set(Item(kTuningChangeMarker), 1).Status, StatusOk);
  EXPECT_EQ(SetupBytes(board), expected);
  const ItemRequest r = Get(Item(kTuningChangeMarker));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 1u);
}

TEST_F(DriverTest, PStateControlSetWithoutStoreFlagWritesNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const std::vector<uint8_t> before = SetupBytes(board);
  EXPECT_EQ(Set(Item(kPStateControl), 0, 0).Status, StatusOk);
  EXPECT_TRUE(board.Variables().Writes().empty());
  EXPECT_EQ(SetupBytes(board), before);
  EXPECT_EQ(Get(Item(kPStateControl)).Value, 1u);
}

// Without "Setup" both items fail their Get with value 0 and try again on
// the next one; a Set writes nothing and creates no variable.
TEST_F(DriverTest, MissingSetupFailsAndIsNeverCreated) {
  board.Variables().Remove(u"Setup", sim::kSetupVariableGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (ItemId id : {kPStateControl, kTuningChangeMarker}) {
    for (int call = 0; call < 2; ++call) {
      const uint64_t gets = board.Variables().GetCalls();
      const ItemRequest r = Get(Item(id));
      EXPECT_EQ(r.Status, StatusFailed);
      EXPECT_EQ(r.Value, 0u);
      EXPECT_EQ(board.Variables().GetCalls(), gets + 1);
    }
    Set(Item(id), 1);
  }
  EXPECT_TRUE(board.Variables().Writes().empty());
  EXPECT_EQ(board.Variables().Find(u"Setup", sim::kSetupVariableGuid), nullptr);
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u);
}

// The hardware monitor's header has Default 3: a constant reports it with
// status 1, never 0x21.
TEST_F(DriverTest, ConstantItemsNeverReportTheDefaultStatus) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (const auto& [id, value] : {std::pair<ItemId, uint32_t>{kHeader, 0}, {kClosing, 0}, {0x060600A0, 3}}) {
    const ItemRequest r = Get(Item(id));
    EXPECT_EQ(r.Status, StatusOk) << std::hex << id;
    EXPECT_EQ(r.Value, value) << std::hex << id;
  }
}

}  // namespace
