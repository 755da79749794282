// The multi-source switch: storing and reporting a fan's source list, and
// the hardware-monitor and embedded-controller writes that program it.
#include <vector>

#include "hw/sio_hwm.h"
#include "hw/superio.h"
#include "items/fan/source_lists.h"
#include "items/fan/sources.h"
#include "tests/fan_fixture.h"

namespace {

using test::EcWriteOp;

constexpr ItemId kSwitch = 0x040D002B;
constexpr ItemId kChassisFan1 = 0x04070070;
constexpr ItemId kChassisFan2 = 0x04070060;
constexpr ItemId kExtFan1 = 0x040700F0;
constexpr uint32_t kEnd = 0xFFFFFFFF;

class SourceListTest : public test::FanTest {
 protected:
  // The cast is unchecked, so index must stay below FanSourceListCount. Lists 0, 1 and 2 belong to
  // kChassisFan1, kChassisFan2 and kExtFan1.
  FanSourceListItem& List(uint8_t index) { return *static_cast<FanSourceListItem*>(Item(0x04070080 + index)); }

  // Word 0 names the fan and the sources follow. The request points into the by-value words, so
  // its Block must not be used after the return. A size of 0 stands for the full length.
  ItemRequest SetList(std::vector<uint32_t> words, uint32_t size = 0) {
    ItemRequest r = BlockRequest(words.data(), size ? size : static_cast<uint32_t>(4 * words.size()));
    r.Status = 0xDEAD;
    Item(kSwitch)->Set(r);
    return r;
  }

  // The fan to ask about travels in Value. The filler words show how far Get wrote, and the preset
  // size 0xDEAD shows that Get replaces BlockSize with its own count.
  std::vector<uint32_t> GetList(ItemId fan, uint32_t& size) {
    std::vector<uint32_t> words(10, 0x5A5A5A5A);
    ItemRequest r = BlockRequest(words.data(), 0xDEAD, fan);
    Item(kSwitch)->Get(r);
    EXPECT_EQ(r.Status, StatusOk);
    size = r.BlockSize;
    return words;
  }
};

TEST_F(SourceListTest, ListsStartEmpty) {
  for (uint8_t i = 0; i < FanSourceListCount; ++i) {
    EXPECT_EQ(List(i).SourceCount, 0) << int{i};
    for (uint32_t s : List(i).Sources) EXPECT_EQ(s, kEnd);
    EXPECT_EQ(Get(&List(i)).Status, StatusOk);
  }
}

TEST_F(SourceListTest, OneSourceOnAHardwareMonitorChannel) {
  // The registers start with bits set so that the ones left alone can be seen. The source select
  // keeps its top three bits and takes a new low five: 0xA3 becomes 0xBC.
  Hwm().SetRegister(1, HwmSourceSelect, 0xA3);
  Ec().SetRam(0, 0x88, 0xFF);
  Ec().SetRam(0, 0x42, 0xFF);
  Sio().SetRegister(0, SioFanSourceControl, 0x00);
  ClearLogs();
  EXPECT_EQ(SetList({kChassisFan1, SourceCpu, kEnd}).Status, StatusOk);
  EXPECT_EQ(List(0).SourceCount, 1);
  EXPECT_EQ(List(0).Sources[0], SourceCpu);
  EXPECT_EQ(Hwm().Register(1, HwmSourceSelect), 0xBC);
  // For the CPU source, bit 0 of 0x88 and bit 1 of 0x42 are both cleared, giving 0xFE and 0xFD.
  // The 0x42 write comes last, after the source has been set up.
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0x88, 0xFE}, {0, 0x43, 0x01}, {0, 0x44, 0x0B}, {0, 0x47, 0xFF},
                                                 {0, 0x42, 0xFD}}));
  // The Super I/O must be out of configuration mode when Set returns, with the unlock bit left on.
  // The monitor stays on the last bank used.
  EXPECT_FALSE(Sio().InConfigMode());
  EXPECT_EQ(Sio().Register(0, SioFanSourceControl), SioFanSourceUnlock);
  EXPECT_EQ(Hwm().Bank(), 1);
}

TEST_F(SourceListTest, MotherBoardOnChannelTwo) {
  Hwm().SetRegister(3, HwmSourceSelect, 0xFF);
  Ec().SetRam(0, 0x42, 0xFF);
  Ec().SetRam(0, 0x88, 0x00);
  ClearLogs();
  SetList({kChassisFan2, SourceMotherBoard, kEnd});
  // The second channel uses bank 3 and the next bit up. The low five bits of the select become
  // 0x01, so 0xFF turns into 0xE1, and bit 2 of 0x42 is cleared. Unlike the CPU source, this one
  // sets its bit in 0x88.
  EXPECT_EQ(Hwm().Register(3, HwmSourceSelect), 0xE1);
  EXPECT_EQ(Ec().Ram(0, 0x42), 0xFB);
  EXPECT_EQ(Ec().Ram(0, 0x88), 0x02);
}

TEST_F(SourceListTest, OtherSourceOnAHardwareMonitorChannelEnablesIt) {
  Ec().SetRam(0, 0x42, 0x00);
  Ec().SetRam(0, 0x88, 0x00);
  ClearLogs();
  SetList({kChassisFan1, SourcePch, kEnd});
  // The source is programmed twice, and the second round also zeroes the unused places at 0x45,
  // 0x48, 0x46 and 0x49. Bit 1 of 0x42, which the CPU source clears, is set here, and only after
  // those places are written.
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0x88, 0x01}, {0, 0x43, 0x01}, {0, 0x44, 0x0A}, {0, 0x47, 0xFF},
                                                 {0, 0x43, 0x01}, {0, 0x44, 0x0A}, {0, 0x47, 0xFF}, {0, 0x45, 0},
                                                 {0, 0x48, 0}, {0, 0x46, 0}, {0, 0x49, 0}, {0, 0x42, 0x02}}));
}

TEST_F(SourceListTest, TwoSourcesOnAnExtensionFan) {
  Ec().SetRam(0, 0x69, 0x80);
  ClearLogs();
  SetList({kExtFan1, SourceTSensor, SourceExtSensor1, kEnd});
  EXPECT_EQ(List(2).SourceCount, 2);
  // The two sources fill 0x44 and 0x45, and the free third place at 0x46 is cleared. Bit 0 of 0x69
  // is then added to the 0x80 already there, giving 0x81.
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0x43, 0x0A}, {0, 0x44, 0x4D}, {0, 0x45, 0x50}, {0, 0x46, 0x00},
                                                 {0, 0x47, 0xFF}, {0, 0x69, 0x81}}));
  EXPECT_TRUE(Hwm().Writes().empty());
  EXPECT_EQ(Sio().Register(0, SioFanSourceControl), SioFanSourceUnlock);
  EXPECT_FALSE(Sio().InConfigMode());
}

TEST_F(SourceListTest, EmptyBlocksStoreAndApplyNothing) {
  // The three shapes are no words at all, a terminator right after the fan, and a terminator where
  // the fan should be. A source placed behind a terminator must not be picked up.
  const std::vector<std::vector<uint32_t>> blocks = {{}, {kChassisFan1, kEnd, SourceCpu}, {kEnd, SourceCpu}};
  for (const auto& b : blocks) {
    ClearLogs();
    EXPECT_EQ(SetList(b, static_cast<uint32_t>(4 * b.size())).Status, StatusOk);
    EXPECT_TRUE(Ec().Log().empty());
    EXPECT_EQ(List(0).SourceCount, 0);
  }
}

// A request that claims a block but carries none is read as an empty block
// by Set and answered with nothing by Get; neither reads or writes through it.
TEST_F(SourceListTest, MissingBlockIsNeverReadOrWritten) {
  ClearLogs();
  ItemRequest set = BlockRequest(nullptr, 12);
  Item(kSwitch)->Set(set);
  EXPECT_EQ(set.Status, StatusOk);
  EXPECT_EQ(List(0).SourceCount, 0);
  EXPECT_TRUE(Ec().Log().empty());

  ItemRequest get = BlockRequest(nullptr, 0xDEAD, kChassisFan1);
  Item(kSwitch)->Get(get);
  EXPECT_EQ(get.Status, StatusFailed);
  EXPECT_EQ(get.BlockSize, 0xDEADu);
}

// A block that ends in part of a word holds only its whole words.
TEST_F(SourceListTest, PartWordAtTheEndIsNotRead) {
  ClearLogs();
  // Seven bytes hold one whole word, the fan, and three bytes of the next, so the list counts as
  // empty although the full source word is there in memory.
  EXPECT_EQ(SetList({kChassisFan1, SourceCpu}, 7).Status, StatusOk);
  EXPECT_EQ(List(0).SourceCount, 0);
  EXPECT_TRUE(Ec().Log().empty());
}

TEST_F(SourceListTest, BlockEndEndsTheList) {
  // With no terminator, the 8-byte block size alone ends the list after one source.
  SetList({kChassisFan2, SourcePch});
  EXPECT_EQ(List(1).SourceCount, 1);
  EXPECT_EQ(List(1).Sources[0], SourcePch);
}

TEST_F(SourceListTest, FourOrMoreSourcesAreStoredButOnlyTheFirstApplied) {
  SetList({kExtFan1, SourcePch, SourceTSensor, SourceCpu, SourceGpu, kEnd});
  EXPECT_EQ(List(2).SourceCount, 4);
  EXPECT_EQ(List(2).Sources[3], SourceGpu);
  // 0x44 holds the first source, and 0x45 stays 0 where a two-source list would have put its
  // second.
  EXPECT_EQ(Ec().Ram(0, 0x44), 0x0A);
  EXPECT_EQ(Ec().Ram(0, 0x45), 0);
}

TEST_F(SourceListTest, OverlongListsReplaceOnlyTheKeptEntries) {
  // This leaves a count of 2, which the overlong lists below keep: they overwrite entries 0 and 1
  // and store nothing beyond them.
  SetList({kChassisFan1, SourceCpu, SourcePch, kEnd});
  std::vector<uint32_t> twelve = {kChassisFan1};
  // Steps of 2 make every source different, so entry 1 can be recognised as SourceExtSensor1.
  for (uint32_t i = 0; i < 12; ++i) twelve.push_back(SourceTSensor + 2 * i);
  twelve.push_back(kEnd);
  SetList(twelve);
  EXPECT_EQ(List(0).SourceCount, 2);
  EXPECT_EQ(List(0).Sources[0], SourceTSensor);
  EXPECT_EQ(List(0).Sources[1], SourceExtSensor1);
  EXPECT_EQ(List(0).Sources[2], kEnd);
  EXPECT_EQ(Ec().Ram(0, 0x44), 0x0D);

  // Word 0 is the fan, which leaves 299 sources and no terminator.
  std::vector<uint32_t> long_block(300, SourcePch);
  long_block[0] = kChassisFan1;
  SetList(long_block);
  EXPECT_EQ(List(0).SourceCount, 2);
  EXPECT_EQ(List(0).Sources[0], SourcePch);
  EXPECT_EQ(List(0).Sources[1], SourcePch);
}

TEST_F(SourceListTest, UnlistedFanIsIgnored) {
  ClearLogs();
  EXPECT_EQ(SetList({0x04070010, SourceCpu, kEnd}).Status, StatusOk);
  EXPECT_TRUE(Ec().Log().empty());
  EXPECT_TRUE(Hwm().Writes().empty());
  for (uint8_t i = 0; i < FanSourceListCount; ++i) EXPECT_EQ(List(i).SourceCount, 0);
}

TEST_F(SourceListTest, GetReportsTheListAndItsTerminator) {
  uint32_t size = 0;
  SetList({kChassisFan2, SourcePch, SourceTSensor, kEnd});
  auto words = GetList(kChassisFan2, size);
  // BlockSize counts the sources but not the terminator, so two sources give 8 bytes while three
  // words are written. A caller's buffer needs room for one word more than the reported size.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 4),
            (std::vector<uint32_t>{SourcePch, SourceTSensor, kEnd, 0x5A5A5A5A}));
  // A shorter list overwrites only its own entries. SourceCount, and not the terminator value,
  // decides what is reported afterwards.
  SetList({kChassisFan2, SourceGpu, kEnd});
  words = GetList(kChassisFan2, size);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 3),
            (std::vector<uint32_t>{SourceGpu, kEnd, 0x5A5A5A5A}));
  EXPECT_EQ(List(1).Sources[1], SourceTSensor);  // kept, but no longer reported
  words = GetList(kChassisFan1, size);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(words[0], kEnd);
  // A fan without a list reports 4 bytes and a listed fan with no sources reports 0, though both
  // put the terminator in the first word.
  words = GetList(0x04070010, size);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(words[0], kEnd);
}

}  // namespace
