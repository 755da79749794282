// The tune-profile group: its three rows, the Extreme item's block for each
// threshold band of both tables, the internal item it clears on every Get,
// the Aggressive item's constant, and the Sets that change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/slots.h"
#include "items/cpu/tune_profile.h"
#include "platform/sim_platform.h"
#include "tests/fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

constexpr ItemId kHeader = 0x050600A0, kExtreme = 0x05060003, kAggressive = 0x05060007;
constexpr uint32_t kFf55Offset = 0x0F7C;  // item 0x0B24FF55
constexpr uint32_t kSentinel = 0xDEADBEEF;

class TuneProfileTest : public DriverTest {
 protected:
  uint8_t Ff55() {
    return board.Variables().Find(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid)->Data.at(kFf55Offset);
  }
  void SetFf55(uint8_t value) {
    auto data = board.Variables().Find(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid)->Data;
    data.at(kFf55Offset) = value;
    board.Variables().Seed(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid, sim::kSetupAttributes, data);
  }

  // The Get of an item into a block of seven words; returns the words.
  std::vector<uint32_t> GetBlock(ItemId id, uint32_t value, ItemRequest& r) {
    words.assign(7, kSentinel);
    r = {};
    r.Value = value;
    r.BlockSize = 0xAAAA;  // not read
    r.Block = words.data();
    Item(id)->Get(r);
    return words;
  }

  std::vector<uint32_t> words;
};

TEST_F(TuneProfileTest, RowsStandInChainOrder) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const HostExports& e = images.front()->Exports();
  const char* const names[] = {nullptr, "Extreme Tune profile setting", "Aggressive Tune profile setting"};
  const ItemId ids[] = {kHeader, kExtreme, kAggressive};
  const char* const classes[] = {"ConstantItem", "TuneProfileItem", "TuneProfileItem"};
  uint32_t n = 0;
  for (uint32_t i = 0; i < e.SlotCount; ++i) {
    if (e.Slots[i].Index < TuneProfileSlots || e.Slots[i].Index >= TuneProfileSlots + 3) continue;
    SCOPED_TRACE(n);
    ASSERT_LT(n, 3u);
    EXPECT_EQ(e.Slots[i].Index, TuneProfileSlots + n);
    EXPECT_STREQ(e.Slots[i].ClassName, classes[n]);
    ItemDescriptor d = {};
    (*e.Slots[i].Slot)->GetDescriptor(d);
    EXPECT_EQ(d.Id, ids[n]);
    if (names[n]) EXPECT_STREQ(d.Name, names[n]);
    else EXPECT_EQ(d.Name, nullptr);
    EXPECT_EQ(d.Flags, n == 0 ? 0x40000000u : 0u);
    EXPECT_EQ(d.Default, n == 0 ? 1u : 0u);
    EXPECT_EQ(d.Base, 0);
    EXPECT_EQ(d.Step | d.Count | d.Min | d.Max, 0u);
    EXPECT_EQ(d.Options, nullptr);
    ++n;
  }
  EXPECT_EQ(n, 3u);
  const ItemRequest header = Get(Item(kHeader));
  EXPECT_EQ(header.Status, StatusOk);
  EXPECT_EQ(header.Value, 1u);
}

struct Band {
  uint32_t Signature;
  uint32_t Value;
  uint32_t Word0;
  uint32_t Word1;
};

void PrintTo(const Band& b, std::ostream* os) {
  *os << std::hex << "signature 0x" << b.Signature << " value " << std::dec << b.Value;
}

class ExtremeBands : public TuneProfileTest, public ::testing::WithParamInterface<Band> {};

// Every Get clears 0x0B24FF55 first, also for the empty block, and leaves
// the request's value as it was.
TEST_P(ExtremeBands, AnswerTheBandsTargetAndAdjustment) {
  const Band& b = GetParam();
  board.Cpu().SetSignature(b.Signature);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (int call = 0; call < 2; ++call) {
    SetFf55(0x77);
    ItemRequest r;
    const std::vector<uint32_t> block = GetBlock(kExtreme, b.Value, r);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, b.Value);
    EXPECT_EQ(r.BlockSize, 24u);
    EXPECT_EQ(block, (std::vector<uint32_t>{b.Word0, b.Word1, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, kSentinel}));
    EXPECT_EQ(Ff55(), 0);
  }
}

constexpr uint32_t kOffsetCpu = 0x000506E3;  // any but the two millivolt processors
constexpr uint32_t kOffsetTarget = 0x03020012, kMvTarget = 0x030D0012;

INSTANTIATE_TEST_SUITE_P(
    OffsetTable, ExtremeBands,
    ::testing::Values(Band{kOffsetCpu, 0, 0xFFFFFFFF, 0}, Band{kOffsetCpu, 4390, 0xFFFFFFFF, 0},
                      Band{kOffsetCpu, 4391, kOffsetTarget, 0x80}, Band{kOffsetCpu, 4490, kOffsetTarget, 0x80},
                      Band{kOffsetCpu, 4491, kOffsetTarget, 0x8A}, Band{kOffsetCpu, 4590, kOffsetTarget, 0x8A},
                      Band{kOffsetCpu, 4690, kOffsetTarget, 0x8F}, Band{kOffsetCpu, 4790, kOffsetTarget, 0x94},
                      Band{kOffsetCpu, 4791, kOffsetTarget, 0x99}, Band{kOffsetCpu, 9990, kOffsetTarget, 0x99},
                      Band{kOffsetCpu, 9991, kOffsetTarget, 0xFFFF + 0x80},
                      Band{kOffsetCpu, 65535, kOffsetTarget, 0xFFFF + 0x80},
                      Band{kOffsetCpu, 65536, kOffsetTarget, 0}, Band{kOffsetCpu, 0xFFFFFFFF, kOffsetTarget, 0},
                      // Other steppings of the two millivolt models take offsets.
                      Band{0x000506E9, 4500, kOffsetTarget, 0x8A}, Band{0x000906EA, 4500, kOffsetTarget, 0x8A},
                      Band{0x000906E8, 4500, kOffsetTarget, 0x8A}),
    test::PrintedName());

INSTANTIATE_TEST_SUITE_P(
    MillivoltTable, ExtremeBands,
    ::testing::Values(Band{0x000906E9, 4390, 0xFFFFFFFF, 0}, Band{0x000906E9, 4391, kMvTarget, 1275u << 16},
                      Band{0x000906E9, 4590, kMvTarget, 1300u << 16}, Band{0x000906E9, 4690, kMvTarget, 1350u << 16},
                      Band{0x000906E9, 4790, kMvTarget, 1450u << 16}, Band{0x000906E9, 9990, kMvTarget, 1500u << 16},
                      Band{0x000906E9, 9991, kMvTarget, 0xFFFF0000}, Band{0x000906E9, 65536, kMvTarget, 0},
                      Band{0x000506E8, 4391, kMvTarget, 1275u << 16}, Band{0x000506E8, 4391 + 5000, kMvTarget,
                                                                          1500u << 16}),
    test::PrintedName());

// The Aggressive item answers 35 for anything, touching neither the block,
// its size nor 0x0B24FF55.
TEST_F(TuneProfileTest, TheAggressiveItemAnswers35) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  SetFf55(0x77);
  const size_t writes = board.Variables().Writes().size();
  for (uint32_t value : {0u, 5000u, 0xFFFFFFFFu}) {
    ItemRequest r;
    EXPECT_EQ(GetBlock(kAggressive, value, r), std::vector<uint32_t>(7, kSentinel));
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, 35u);
    EXPECT_EQ(r.BlockSize, 0xAAAAu);
  }
  EXPECT_EQ(board.Variables().Writes().size(), writes);
  EXPECT_EQ(Ff55(), 0x77);
}

TEST_F(TuneProfileTest, SetsAreAcceptedAndChangeNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  for (ItemId id : {kExtreme, kAggressive})
    for (uint32_t flags : {0u, StoreFlag, StoreFlag | ApplyFlag}) {
      const ItemRequest set = Set(Item(id), 4500, flags);
      EXPECT_EQ(set.Status, StatusOk);
      EXPECT_EQ(set.Value, 4500u);
    }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// Without a block there is nowhere to answer: the caller is told the room
// needed and gets a failure; 0x0B24FF55 is cleared all the same.
TEST_F(TuneProfileTest, TheExtremeItemWithoutABlockFails) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  SetFf55(0x77);
  ItemRequest r = {};
  r.Value = 4500;
  Item(kExtreme)->Get(r);
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.BlockSize, 24u);
  EXPECT_EQ(Ff55(), 0);
}

// Straight from the driver library, where the performance group is not
// built: the clear of the absent 0x0B24FF55 is skipped.
TEST(TuneProfileItem, AnAbsentInternalItemIsSkipped) {
  sim::Board board;
  board.Cpu().SetSignature(kOffsetCpu);
  SimAttachPlatform(board.PlatformOps());
  for (BoardItem*& slot : gItemSlots) slot = nullptr;
  TuneProfileItem item(ItemDescriptor{kExtreme, "Extreme Tune profile setting", 0, 0, 0, 0, 0, nullptr, 0, 0});
  uint32_t block[6] = {};
  ItemRequest r = {};
  r.Value = 4600;
  r.Block = block;
  item.Get(r);
  SimAttachPlatform(nullptr);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(block[0], kOffsetTarget);
  EXPECT_EQ(block[1], 0x8Fu);
}

}  // namespace
