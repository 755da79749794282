// The driver library linked into the test binary, run on a board as a
// freshly loaded image would run: the board's platform attached, the
// firmware tables set and every piece of driver state at its load value.
// All of it is put back when the guard goes, so tests stay independent.
#pragma once

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/firmware.h"
#include "platform/module_state.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/default_board.h"

namespace test {

class LibraryOnBoard {
 public:
  explicit LibraryOnBoard(sim::Board& board) {
    ResetModuleState();
    board.Firmware().MakeCurrent();
    SimAttachPlatform(board.PlatformOps());
    gST = board.Firmware().SystemTable();
    gBS = gST->BootServices;
    gRT = gST->RuntimeServices;
  }
  ~LibraryOnBoard() {
    ResetModuleState();
    SimAttachPlatform(nullptr);
  }
  LibraryOnBoard(const LibraryOnBoard&) = delete;
  LibraryOnBoard& operator=(const LibraryOnBoard&) = delete;
};

// The driver library on a board with the state of a fresh load, run
// straight from the test: the fixture of tests that build chains or items
// themselves, with the firmware reachable so that any variable access shows.
class LibraryTest : public ::testing::Test {
 protected:
  enum class BoardSetUp { Default, Bare };

  explicit LibraryTest(BoardSetUp setUp = BoardSetUp::Default) {
    if (setUp == BoardSetUp::Default) sim::ConfigureDefaultBoard(board);
  }

  sim::Board board;
  LibraryOnBoard library{board};
};

// Runs one chain from its head step to its end.
inline void RunChain(InitStep (*head)()) {
  for (InitStep step = head(); step.Run;) step = step.Run();
}

}  // namespace test
