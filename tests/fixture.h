// A freshly loaded driver on a simulated board: the fixture of most tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/item.h"
#include "core/protocol.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/image.h"

namespace test {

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
