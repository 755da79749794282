// ItemArena: the advanced-first counter and items left out when it is full,
// seen through a loaded image.
#include "tests/fixture.h"

namespace {

using test::DriverTest;

class ArenaTest : public DriverTest {
 protected:
  // Starts the driver with `free` bytes left in its arena.
  void StartWithFree(uint64_t free) {
    sim::DriverImage& image = Load();
    exports = &image.Exports();
    *exports->ArenaUsed = exports->ArenaCapacity - free;
    ASSERT_EQ(image.Start(), EFI_SUCCESS);
  }
  BoardItem* SlotAt(uint32_t i) const { return *exports->Slots[i].Slot; }

  const HostExports* exports = nullptr;
};

// The first item built is the general group's header, a ConstantItem.
TEST_F(ArenaTest, ObjectEndingExactlyAtCapacityIsBuilt) {
  StartWithFree(sizeof(ConstantItem));
  ASSERT_NE(SlotAt(0), nullptr);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(SlotAt(0)) + sizeof(ConstantItem),
            exports->ArenaBase + exports->ArenaCapacity);
  for (uint32_t i = 1; i < exports->SlotCount; ++i) EXPECT_EQ(SlotAt(i), nullptr) << "slot " << i;
}

TEST_F(ArenaTest, OneByteShortLeavesThatItemAndEveryLaterOneOut) {
  StartWithFree(sizeof(ConstantItem) - 1);
  for (uint32_t i = 0; i < exports->SlotCount; ++i) EXPECT_EQ(SlotAt(i), nullptr) << "slot " << i;
  // The counter stays advanced past the capacity.
  EXPECT_GT(*exports->ArenaUsed, exports->ArenaCapacity);
  EXPECT_EQ(board.Firmware().CountInstances(ProtocolGuid), 1u) << "the protocol is installed all the same";
  protocol = static_cast<BoardItemProtocol*>(board.Firmware().FindInterface(ProtocolGuid));
  EXPECT_EQ(protocol->GetTemperature(0x17F8), 0u);
  uint8_t supported = 0xAA;
  protocol->GetTurboProfile(&supported);
  EXPECT_EQ(supported, 0);
}

// Objects follow each other with no gap and no header, in chain order, and
// the counter ends at the sum of their sizes.
TEST_F(ArenaTest, ObjectsAreBackToBackInChainOrder) {
  StartWithFree(0x400000);
  EXPECT_EQ(exports->SlotCount, static_cast<uint32_t>(ItemSlotCount)) << "every item of the catalogue";
  const uint8_t* expected = exports->ArenaBase;
  for (uint32_t i = 0; i < exports->SlotCount; ++i) {
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(SlotAt(i)), expected) << "slot " << i;
    ItemDescriptor d = {};
    SlotAt(i)->GetDescriptor(d);
    EXPECT_EQ(d.Id, exports->Slots[i].Id);
    expected += exports->Slots[i].ObjectSize;
  }
  EXPECT_EQ(*exports->ArenaUsed, static_cast<uint64_t>(expected - exports->ArenaBase));
}

}  // namespace
