// The driver library linked into the test binary, run on a board as a
// freshly loaded image would run: the board's platform attached, the
// firmware tables set and every piece of driver state at its load value.
// All of it is put back when the guard goes, so tests stay independent.
#pragma once

#include "core/arena.h"
#include "core/catalogue.h"
#include "core/firmware.h"
#include "core/slots.h"
#include "hw/acpi.h"
#include "hw/hpet.h"
#include "items/board/devices.h"
#include "items/board/usb_charging.h"
#include "items/cpu/performance.h"
#include "items/cpu/turbo_tables.h"
#include "items/cpu/vrm.h"
#include "items/monitor/sensors.h"
#include "platform/sim_platform.h"
#include "sim/board.h"

namespace test {

class LibraryOnBoard {
 public:
  explicit LibraryOnBoard(sim::Board& board) {
    board.Firmware().MakeCurrent();
    SimAttachPlatform(board.PlatformOps());
    gST = board.Firmware().SystemTable();
    gBS = gST->BootServices;
    gRT = gST->RuntimeServices;
    ResetDriverState();
  }
  ~LibraryOnBoard() {
    ResetDriverState();
    gST = nullptr;
    gBS = nullptr;
    gRT = nullptr;
    SimAttachPlatform(nullptr);
  }
  LibraryOnBoard(const LibraryOnBoard&) = delete;
  LibraryOnBoard& operator=(const LibraryOnBoard&) = delete;

  // What a freshly loaded image holds.
  static void ResetDriverState() {
    gArenaUsed = 0;
    for (BoardItem*& slot : gItemSlots) slot = nullptr;
    gRsdtAddress = 0;
    gHpetBase = 0;
    gExtFanCardReady = 0;
    gVrmManualFrequency = 0;
    gChargerMode = 0;
    gAsmediaConfig = PhysicalPointer();
    VcoreDowngradeEnabled = 0;
    TurboApplyTableA = TurboApplyTableAtLoad();
    TurboApplyTableB = TurboApplyTableAtLoad();
  }
};

// Runs one chain from its head step to its end.
inline void RunChain(InitStep (*head)()) {
  for (InitStep step = head(); step.Run;) step = step.Run();
}

}  // namespace test
