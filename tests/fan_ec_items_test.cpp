// The extension fans' embedded-controller items, the GPU temperature input
// and the rest of the fan-control catalogue as callers see it.
#include <vector>

#include "items/fan/sources.h"
#include "platform/sim_platform.h"
#include "tests/fan_fixture.h"

namespace {

using test::EcWriteOp;

constexpr ItemId kWeightedCurve = 0x04060021;
constexpr ItemId kFanOff = 0x04070025;
constexpr ItemId kStepUp = 0x04060029;
constexpr ItemId kStepDown = 0x0406002A;
constexpr ItemId kRpmMode = 0x04060027;
constexpr ItemId kRpmTolerance = 0x04060028;
constexpr ItemId kGpuTemperature = 0x0406002C;

class EcFanTest : public test::FanTest {
 protected:
  // The words are taken by value and the request points into them, so the returned request's Block
  // dangles; use only its other fields. A size of 0 means the full length of the words, and
  // another size lets a test claim less than is there. Status starts at 0xDEAD so that a Set which
  // never answers is noticed, and the logs are cleared so that EcWrites covers this call alone.
  ItemRequest SetBlock(ItemId id, std::vector<uint32_t> words, uint32_t size = 0) {
    ItemRequest r = BlockRequest(words.data(), size ? size : static_cast<uint32_t>(4 * words.size()));
    r.Status = 0xDEAD;
    ClearLogs();
    Item(id)->Set(r);
    return r;
  }
};

TEST_F(EcFanTest, WeightedCurvePairsTheWords) {
  EXPECT_EQ(SetBlock(kWeightedCurve, {0xE0, 0, 10, 20, 30, 40, 50, 60}).Status, StatusOk);
  // The words are interleaved: 10, 20, 30 land at 0x4B, 0x4D, 0x4F and 40, 50, 60 at 0x4A, 0x4C,
  // 0x4E. Selector 0xE0 becomes 0x0A at 0x43, and bit 2 of 0x69 is set last, once the curve is
  // complete.
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 0}, {0, 0xFF, 0}, {0, 0x43, 0x0A}, {0, 0x4A, 40},
                                                 {0, 0x4B, 10}, {0, 0x4C, 50}, {0, 0x4D, 20}, {0, 0x4E, 60},
                                                 {0, 0x4F, 30}, {0, 0x69, 0x04}}));
  // Only the low byte of the selector counts, so 0x1E1 acts as 0xE1 and gives 0x0B. Controller RAM
  // keeps its contents between calls, which is why 0x69 reads 0x0C: bit 3 joins the 0x04 from the
  // call before.
  SetBlock(kWeightedCurve, {0x1E1, 0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Ec().Ram(0, 0x43), 0x0B);
  EXPECT_EQ(Ec().Ram(0, 0x69), 0x0C);
  // 0xE3 is refused after the first page select, so that single write is still logged.
  EXPECT_EQ(SetBlock(kWeightedCurve, {0xE3, 0, 1, 2, 3, 4, 5, 6}).Status, StatusFailed);
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 0}}));
}

TEST_F(EcFanTest, FanOffAndRpmModeSetAndClearTheFanBit) {
  struct Case {
    ItemId Item;
    uint8_t Address;
    uint32_t Selector, Switch;
    uint8_t Before, After;
  };
  // Selectors 0xE0 to 0xE2 map to bits 0 to 2. A switch of 5 counts as on and sets 0x04, and a
  // switch of 0 clears that bit, turning 0xFF into 0xFB. The items differ on 0x1E0: fan-off looks
  // at the low byte and sets bit 0, while RPM mode matches no fan and leaves the byte alone.
  const Case cases[] = {
      {kFanOff, 0x86, 0xE2, 5, 0x00, 0x04},   {kFanOff, 0x86, 0xE2, 0, 0xFF, 0xFB},
      {kFanOff, 0x86, 0xE5, 1, 0x5A, 0x5A},   {kFanOff, 0x86, 0x1E0, 1, 0x00, 0x01},
      {kRpmMode, 0x87, 0xE1, 1, 0x00, 0x02},  {kRpmMode, 0x87, 0xE0, 0, 0xFF, 0xFE},
      {kRpmMode, 0x87, 0x1E0, 1, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Item << " " << c.Selector << " " << c.Switch);
    Ec().SetRam(0, c.Address, c.Before);
    const ItemRequest r = SetBlock(c.Item, {c.Selector, c.Switch});
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(Ec().Ram(0, c.Address), c.After);
    // The last write is checked in every case, so a selector that changes no bit must still write
    // the old byte back.
    EXPECT_EQ(EcWrites().back(), EcWriteOp(0, c.Address, c.After));
    if (c.Item == kRpmMode) {
      EXPECT_EQ(r.BlockSize, 8u);
    }
  }
}

TEST_F(EcFanTest, StepUnitsAndToleranceSelectTheFanFirst) {
  ItemRequest r = SetBlock(kStepUp, {0x1E1, 0x137});
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.BlockSize, 8u);
  // The fan number goes to 0x43 before the page select and the data. The step value is cut to its
  // low byte, so 0x137 is stored as 0x37.
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0x43, 0x00}, {0, 0xFF, 0}, {0, 0x55, 0x37}}));
  r = SetBlock(kStepDown, {0xE2, 9});
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0x43, 0x0C}, {0, 0xFF, 0}, {0, 0x56, 9}}));
  // A selector that names no fan is still answered with StatusOk and the 8-byte size.
  r = SetBlock(kStepDown, {0x77, 9});
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.BlockSize, 8u);
  // Word 1 is split high byte first: 0x2F1 gives 0x02 at 0x51 and 0xF1 at 0x52. Bits above the low
  // 16 are dropped, so 0x102F1 must produce the same writes.
  for (uint32_t word1 : {0x2F1u, 0x102F1u}) {
    r = SetBlock(kRpmTolerance, {0xE0, word1, 0xFF});
    EXPECT_EQ(r.BlockSize, 12u);
    EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 0}, {0, 0x43, 0x0A}, {0, 0x51, 0x02}, {0, 0x52, 0xF1},
                                                   {0, 0x53, 0x00}, {0, 0x54, 0xFF}}));
  }
}

// A block shorter than the words a Set reads is refused before it is read.
TEST_F(EcFanTest, ShortBlocksAreRefused) {
  const struct {
    ItemId Item;
    // Each size falls short of what its item needs: 28 bytes is seven words of eight, 7 is one
    // byte less than two words, and 8 is two words of three.
    uint32_t Size;
  } cases[] = {{kWeightedCurve, 28}, {kFanOff, 4}, {kStepUp, 7}, {kStepDown, 4}, {kRpmMode, 4}, {kRpmTolerance, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Item);
    // Eight real words stand behind every request, so reading too far would not crash; the status
    // and the empty log are what give it away.
    EXPECT_EQ(SetBlock(c.Item, {0xE0, 1, 2, 3, 4, 5, 6, 7}, c.Size).Status, StatusFailed);
    EXPECT_TRUE(Ec().Log().empty());
  }
}

TEST_F(EcFanTest, GpuTemperatureIsTheSourceItFeeds) {
  // The value is cut to a byte, so 0x141 is stored as 0x41 and read back as 65 degrees. 0xA5 is
  // stored as it is, but the source reports it as 0.
  for (const auto& [value, degrees] : {std::pair{0x141u, 65}, std::pair{0xA5u, 0}}) {
    ClearLogs();
    EXPECT_EQ(Set(Item(kGpuTemperature), value, 0).Status, StatusOk);
    // The byte lives on page 2, and page 0 is selected again afterwards.
    EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 2}, {2, 0x3D, static_cast<uint8_t>(value)}, {2, 0xFF, 0}}));
    // ReadFanTemperatureSource is called directly from the test and not through an item, so the
    // board's platform operations are attached around the call and detached again at the end of
    // each pass.
    SimAttachPlatform(board.PlatformOps());
    EcSequence ec;
    EXPECT_EQ(ReadFanTemperatureSource(SourceGpu, ec), degrees);
    EXPECT_TRUE(ec.Answered());
    SimAttachPlatform(nullptr);
  }
}

TEST_F(EcFanTest, OnlyFanOffAnswersAGet) {
  for (ItemId id : {kWeightedCurve, kStepUp, kStepDown, kRpmMode, kRpmTolerance, kGpuTemperature})
    EXPECT_EQ(Get(Item(id)).Status, StatusUnsupported) << std::hex << id;
  // The preset 1234 shows that Get reports success without touching Value.
  ItemRequest r = {};
  r.Value = 1234;
  Item(kFanOff)->Get(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 1234u);
}

class FanCatalogueTest : public test::FanTest {
 protected:
  // This returns a copy, so earlier snapshots stay valid when the variable is written again.
  std::vector<uint8_t> Vorta() { return board.Variables().Find(u"Vorta", sim::kSetupVariableGuid)->Data; }
  // The whole variable is seeded again with one byte changed, straight into the simulated store
  // and without going through an item's Set.
  void SetVortaByte(size_t offset, uint8_t value) {
    auto data = Vorta();
    data[offset] = value;
    board.Variables().Seed(u"Vorta", sim::kSetupVariableGuid, sim::kSetupAttributes, data);
  }
};

TEST_F(FanCatalogueTest, ProfilesAndSwitchesLiveInTheirVortaBytes) {
  const struct {
    ItemId Id;
    size_t Offset;
  } fields[] = {{0x04070010, 0x00}, {0x04080011, 0x01}, {0x04070070, 0x14}, {0x04080071, 0x15},
                {0x04070060, 0x28}, {0x04080061, 0x29}, {0x04070040, 0x78}, {0x04080041, 0x79},
                {0x040800F1, 0x3D}, {0x040800F3, 0x51}, {0x040800F5, 0x65}};
  for (const auto& f : fields) {
    SCOPED_TRACE(testing::Message() << std::hex << f.Id);
    // The snapshot is taken afresh on each pass, because earlier passes leave their own byte at 1.
    const auto before = Vorta();
    // With 0 as the last argument, Set answers StatusOk but leaves the variable as it was. Whole
    // copies are compared, so a write to a neighbouring byte would fail too.
    EXPECT_EQ(Set(Item(f.Id), 3, 0).Status, StatusOk);
    EXPECT_EQ(Vorta(), before);
    EXPECT_EQ(Set(Item(f.Id), 1).Status, StatusOk);
    auto expected = before;
    expected[f.Offset] = 1;
    EXPECT_EQ(Vorta(), expected);
  }
}

TEST_F(FanCatalogueTest, ProfileGetAnswersTheByte) {
  // Offset 0x01 belongs to this profile. The seeded 2 comes back with StatusOk, while the
  // untouched profile below answers 0 with StatusOkDefault. The same 2 is the index of "Turbo" in
  // the options.
  SetVortaByte(0x01, 2);
  const ItemRequest r = Get(Item(0x04080011));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 2u);
  const ItemRequest d = Get(Item(0x04080071));
  EXPECT_EQ(d.Status, StatusOkDefault);
  EXPECT_EQ(d.Value, 0u);
  ItemDescriptor desc = {};
  Item(0x04080011)->GetDescriptor(desc);
  EXPECT_EQ(desc.Flags, 0x80100001u);
  ASSERT_EQ(desc.Count, 4u);
  EXPECT_STREQ(desc.Options[2], "Turbo");
  EXPECT_STREQ(desc.Name, "CPU Vorta profile");
}

TEST_F(FanCatalogueTest, MarkersHeaderAndStatusOnlyItems) {
  for (ItemId id : {0x04070048u, 0x04070078u, 0x04070068u, 0x04060018u, 0x0406001Fu, 0x040700F0u, 0x040700F2u,
                    0x040700F4u}) {
    ItemRequest r = {};
    // The preset 99 must survive, since these items answer StatusOk without supplying a value.
    r.Value = 99;
    Item(id)->Get(r);
    EXPECT_EQ(r.Status, StatusOk) << std::hex << id;
    EXPECT_EQ(r.Value, 99u);
    EXPECT_EQ(Set(Item(id), 1).Status, StatusUnsupported) << std::hex << id;
  }
  EXPECT_EQ(Get(Item(0x040600A0)).Value, 8u);
  EXPECT_EQ(Set(Item(0x04070022), 1).Status, StatusOk);
}

}  // namespace
