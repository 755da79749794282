// A freshly loaded driver on a simulated board: the fixture of most tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/item.h"
#include "core/protocol.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/image.h"

namespace test {

// What GetDescriptor hands out, read into a record filled with a pattern
// first, so a field the item leaves alone shows.
inline ItemDescriptor DescriptorOf(const BoardItem* item) {
  ItemDescriptor d;
  std::memset(&d, 0xA5, sizeof(d));
  item->GetDescriptor(d);
  return d;
}

// Every field of one catalogue row's descriptor; no options means a null
// option list.
struct ExpectedDescriptor {
  ItemId Id;
  const char* Name = nullptr;
  uint32_t Flags = 0;
  uint32_t Default = 0;
  int32_t Base = 0;
  uint32_t Step = 0;
  uint32_t Count = 0;
  std::vector<std::string> Options = {};
  uint32_t Min = 0;
  uint32_t Max = 0;
};

inline void ExpectDescriptor(const BoardItem* item, const ExpectedDescriptor& want) {
  const ItemDescriptor d = DescriptorOf(item);
  EXPECT_EQ(d.Id, want.Id);
  if (want.Name) {
    EXPECT_STREQ(d.Name, want.Name);
  } else {
    EXPECT_EQ(d.Name, nullptr);
  }
  EXPECT_EQ(d.Flags, want.Flags);
  EXPECT_EQ(d.Default, want.Default);
  EXPECT_EQ(d.Base, want.Base);
  EXPECT_EQ(d.Step, want.Step);
  EXPECT_EQ(d.Count, want.Count);
  if (want.Options.empty()) {
    EXPECT_EQ(d.Options, nullptr);
  } else {
    ASSERT_NE(d.Options, nullptr);
    for (size_t i = 0; i < want.Options.size(); ++i) EXPECT_STREQ(d.Options[i], want.Options[i].c_str()) << i;
  }
  EXPECT_EQ(d.Min, want.Min);
  EXPECT_EQ(d.Max, want.Max);
}

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() { sim::ConfigureDefaultBoard(board); }

  // Loads a fresh copy of the image onto the board (without starting it).
  sim::DriverImage& Load() {
    images.push_back(std::make_unique<sim::DriverImage>(board));
    return *images.back();
  }

  // Loads and starts the driver, and finds its protocol as a client would.
  EFI_STATUS Start() {
    const EFI_STATUS status = Load().Start();
    protocol = static_cast<BoardItemProtocol*>(board.Firmware().FindInterface(ProtocolGuid));
    return status;
  }

  // The object in the slot of the item with this ItemId, in the first image.
  BoardItem* Item(ItemId id) const {
    const HostExports& e = images.front()->Exports();
    for (uint32_t i = 0; i < e.SlotCount; ++i)
      if (e.Slots[i].Id == id) return *e.Slots[i].Slot;
    ADD_FAILURE() << "no catalogue row for ItemId 0x" << std::hex << id;
    return nullptr;
  }

  static ItemRequest Get(BoardItem* item) {
    ItemRequest request = {};
    item->Get(request);
    return request;
  }

  static ItemRequest Set(BoardItem* item, uint32_t value, uint32_t flags = StoreFlag) {
    ItemRequest request = {};
    request.Value = value;
    request.Flags = flags;
    item->Set(request);
    return request;
  }

  sim::Board board;
  std::vector<std::unique_ptr<sim::DriverImage>> images;
  BoardItemProtocol* protocol = nullptr;
};

}  // namespace test
