// The boot, gaming and LED and group-0x15 items: the catalogue rows of the
// three groups and the device group, what building them touches, and the
// behaviour of each item.
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/chains.h"
#include "core/firmware.h"
#include "core/slots.h"
#include "platform/sim_platform.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

constexpr ItemId kEnterBiosSetting = 0x10070002, kFastBoot = 0x10080003, kBootAfterG3 = 0x10080004;
constexpr ItemId kPelmora = 0x13060010, kRgbLedSwitch = 0x13060040;

struct Described {
  ItemId Id;
  SlotIndex Slot;
  const char* Name;
  uint32_t Flags, Default, Step, Count;
  std::vector<std::string> Options;
};

void PrintTo(const Described& d, std::ostream* os) { *os << std::hex << "item 0x" << d.Id; }

// The four groups of board features, each in its chain order.
const Described kRows[] = {
    {0x100600A0, BootSlots + 0, nullptr, 0x40000000, 0, 0, 0, {}},
    {kEnterBiosSetting, BootSlots + 1, "Enter Bios Setting", 0, 0, 1, 2, {}},
    {kFastBoot, BootSlots + 2, "Fast Boot", 0, 0, 0, 2, {"Disabled", "Auto"}},
    {kBootAfterG3, BootSlots + 3, "Boot mode afer G3", 0, 0, 0, 2, {"Normal Boot", "Fast Boot"}},
    {0x110600A0, DeviceSlots + 0, nullptr, 0x40000000, 0, 0, 0, {}},
    {0x11060012, DeviceSlots + 1, "Ozu Charger", 0x20000000, 0, 3, 2, {}},
    {0x112FF000, DeviceSlots + 2, "ASMUSB31BC", 0, 0, 1, 2, {}},
    {0x11060013, DeviceSlots + 3, "Asmedia USB Battery Charging Support", 0, 0, 1, 2, {}},
    {0x11060007, DeviceSlots + 4, "ENE EC Watch Dog Timer", 0x20000000, 0, 0, 0, {}},
    {kPelmora, GamingLedSlots + 0, "Pelmora function", 0x20000000, 0, 0, 0, {}},
    {kRgbLedSwitch, GamingLedSlots + 1, "RGB LED Switch", 0, 1, 1, 2, {}},
    {0x150600A0, Group15Slots + 0, nullptr, 0x40000000, 0, 0, 0, {}},
};

class BoardRow : public DriverTest, public ::testing::WithParamInterface<Described> {};

// Each item sits in its own slot and hands out its whole descriptor; every
// field the row does not name is 0.
TEST_P(BoardRow, IsBuiltInItsSlotWithItsDescriptor) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Described& want = GetParam();
  const HostExports& e = images.front()->Exports();
  const HostSlot* slot = nullptr;
  for (uint32_t i = 0; i < e.SlotCount; ++i)
    if (e.Slots[i].Index == want.Slot) slot = &e.Slots[i];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Id, want.Id);
  ASSERT_NE(*slot->Slot, nullptr);

  test::ExpectDescriptor(*slot->Slot,
                         {want.Id, want.Name, want.Flags, want.Default, 0, want.Step, want.Count, want.Options});
}

INSTANTIATE_TEST_SUITE_P(Rows, BoardRow, ::testing::ValuesIn(kRows),
                         test::PrintedName());

// "Enter Bios Setting" takes every value and keeps none; neither operation
// reaches the platform.
TEST_F(DriverTest, EnterBiosSettingAcceptsEverySetAndReadsNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(kEnterBiosSetting);
  const size_t mark = board.Trace().Mark();
  for (uint32_t value : {0u, 1u, 2u, 0xFFFFFFFFu})
    for (uint32_t flags : {0u, StoreFlag, StoreFlag | ApplyFlag}) {
      const ItemRequest set = Set(item, value, flags);
      EXPECT_EQ(set.Status, StatusOk);
      EXPECT_EQ(set.Value, value);
    }
  ItemRequest get = {};
  get.Value = 0x5A;
  item->Get(get);
  EXPECT_EQ(get.Status, StatusUnsupported);
  EXPECT_EQ(get.Value, 0x5Au);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
  EXPECT_TRUE(board.Variables().Writes().empty());
}

// "Pelmora function" hands back the caller's request exactly as it came.
TEST_F(DriverTest, PelmoraFunctionLeavesTheRequestAsItCame) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(kPelmora);
  const size_t mark = board.Trace().Mark();
  for (void (BoardItem::*operation)(ItemRequest&) : {&BoardItem::Get, &BoardItem::Set}) {
    uint32_t block[2] = {};
    ItemRequest r = {7, 0x1234, StoreFlag | ApplyFlag, 8, block};
    const ItemRequest before = r;
    (item->*operation)(r);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);
  }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

struct StoredByte {
  ItemId Id;
  const char16_t* Variable;
  uint32_t Offset;
  uint8_t Byte;
  uint32_t Status;  // of Get over that byte
  uint8_t SetTo;
};

void PrintTo(const StoredByte& s, std::ostream* os) {
  *os << std::hex << "item 0x" << s.Id << " over byte 0x" << int(s.Byte);
}

class BoardSetting : public DriverTest, public ::testing::WithParamInterface<StoredByte> {
 protected:
  std::vector<uint8_t> Bytes() { return board.Variables().Find(GetParam().Variable, sim::kSetupVariableGuid)->Data; }
  void SetByte(uint32_t offset, uint8_t value) {
    auto data = Bytes();
    data.at(offset) = value;
    board.Variables().Seed(GetParam().Variable, sim::kSetupVariableGuid, sim::kSetupAttributes, data);
  }
};

// Get reads the byte once and caches it (0x21 while it equals Default); Set
// with StoreFlag rewrites that one byte and the next Get reports the value
// set; Set without it writes nothing.
TEST_P(BoardSetting, ReadsAndRewritesItsOneByte) {
  const StoredByte& p = GetParam();
  if (p.Offset > 0) SetByte(p.Offset - 1, 0x5A);
  SetByte(p.Offset, p.Byte);
  SetByte(p.Offset + 1, 0xA5);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(p.Id);
  for (int call = 0; call < 2; ++call) {
    const ItemRequest r = Get(item);
    EXPECT_EQ(r.Status, p.Status);
    EXPECT_EQ(r.Value, p.Byte);
  }
  EXPECT_EQ(board.Variables().GetCalls(), 1u);

  EXPECT_EQ(Set(item, p.SetTo, 0).Status, StatusOk);
  EXPECT_TRUE(board.Variables().Writes().empty());

  std::vector<uint8_t> expected = Bytes();
  expected[p.Offset] = p.SetTo;
  EXPECT_EQ(Set(item, p.SetTo).Status, StatusOk);
  EXPECT_EQ(Bytes(), expected);
  ASSERT_EQ(board.Variables().Writes().size(), 1u);
  const ItemRequest after = Get(item);
  EXPECT_EQ(after.Value, p.SetTo);
  ItemDescriptor d = {};
  item->GetDescriptor(d);
  EXPECT_EQ(after.Status, p.SetTo == d.Default ? StatusOkDefault : StatusOk);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, BoardSetting,
    ::testing::Values(StoredByte{kFastBoot, u"Setup", 0xF33, 1, StatusOk, 0},
                      StoredByte{kFastBoot, u"Setup", 0xF33, 0, StatusOkDefault, 1},
                      StoredByte{kBootAfterG3, u"Setup", 0x1001, 1, StatusOk, 0},
                      StoredByte{kBootAfterG3, u"Setup", 0x1001, 0, StatusOkDefault, 1},
                      StoredByte{kRgbLedSwitch, u"SetupLedData", 0, 1, StatusOkDefault, 0},
                      StoredByte{kRgbLedSwitch, u"SetupLedData", 0, 0, StatusOk, 1}),
    test::PrintedName());

// The headers answer their Default 0 with status 1 and refuse every Set.
TEST_F(DriverTest, BoardHeadersAnswerZero) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  for (ItemId id : {0x100600A0u, 0x110600A0u, 0x150600A0u}) {
    const ItemRequest r = Get(Item(id));
    EXPECT_EQ(r.Status, StatusOk) << std::hex << id;
    EXPECT_EQ(r.Value, 0u) << std::hex << id;
    EXPECT_EQ(Set(Item(id), 1).Status, StatusUnsupported) << std::hex << id;
  }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

}  // namespace
