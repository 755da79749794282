// The device group: the charger's CMOS bit, the EC watchdog, and USB battery
// charging: its stored setting and the apply through the USB controller's
// mailbox, traced access by access, on a controller that answers, one that
// is slow, one that never does, and boards with no controller to reach.
#include <vector>

#include "core/firmware.h"
#include "core/slots.h"
#include "items/board/devices.h"
#include "items/board/usb_charging.h"
#include "platform/sim_platform.h"
#include "sim/ec.h"
#include "sim/pcie.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using sim::Access;
using sim::AccessKind;
using sim::PortIn;
using sim::PortOut;
using test::DriverTest;

constexpr ItemId kCharger = 0x11060012, kAsmUsb31Bc = 0x112FF000, kUsbCharging = 0x11060013;
constexpr ItemId kWatchdog = 0x11060007;
constexpr uint32_t kSettingOffset = 0x100A;
constexpr uint64_t kSubordinateBusAddress = 0xF80EA01A;

// ---- Charger ----

struct ChargerCase {
  uint8_t CmosBefore;
  uint32_t Value;
  uint8_t CmosAfter;
  uint32_t Reported;  // by the Get that follows
};

void PrintTo(const ChargerCase& c, std::ostream* os) {
  *os << std::hex << "Set 0x" << c.Value << " over 0x" << int(c.CmosBefore);
}

class Charger : public DriverTest, public ::testing::WithParamInterface<ChargerCase> {};

// Only the low byte counts: 3 sets bit 0 of CMOS 0x60, 0 clears it, any
// other byte is remembered and leaves the CMOS alone. The flags make no
// difference.
TEST_P(Charger, SetWritesBitZeroOfCmos60ForZeroAndThree) {
  const ChargerCase& c = GetParam();
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(kCharger);
  for (uint32_t flags : {0u, StoreFlag, StoreFlag | ApplyFlag}) {
    board.Cmos().SetByte(0x60, c.CmosBefore);
    const size_t mark = board.Trace().Mark();
    EXPECT_EQ(Set(item, c.Value, flags).Status, StatusOk);
    EXPECT_EQ(board.Cmos().Byte(0x60), c.CmosAfter);
    const auto trace = board.Trace().Since(mark);
    if (c.CmosAfter != c.CmosBefore || (c.Value & 0xFF) == 0 || (c.Value & 0xFF) == 3)
      EXPECT_EQ(trace, (std::vector<Access>{PortOut(0x70, 0x60), PortIn(0x71, c.CmosBefore),
                                             PortOut(0x71, c.CmosAfter)}));
    else
      EXPECT_TRUE(trace.empty());
    const ItemRequest r = Get(item);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, c.Reported);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, Charger,
                         ::testing::Values(ChargerCase{0xA4, 3, 0xA5, 3}, ChargerCase{0xA5, 3, 0xA5, 3},
                                           ChargerCase{0xFF, 0, 0xFE, 0}, ChargerCase{0x5A, 0, 0x5A, 0},
                                           ChargerCase{0xA4, 1, 0xA4, 1}, ChargerCase{0xA5, 2, 0xA5, 2},
                                           ChargerCase{0xA4, 0x103, 0xA5, 3}, ChargerCase{0xA5, 0x100, 0xA4, 0},
                                           ChargerCase{0x00, 0xFF, 0x00, 0xFF}),
                         test::PrintedName());

// Until the first Set the charger reports 0, whatever the CMOS holds, and
// its Get never reads it.
TEST_F(DriverTest, ChargerReportsZeroUntilSet) {
  board.Cmos().SetByte(0x60, 0xFF);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  const ItemRequest r = Get(Item(kCharger));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0u);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// ---- EC watchdog ----

struct WatchdogCase {
  uint32_t Value;
  uint8_t Code;
};

void PrintTo(const WatchdogCase& c, std::ostream* os) { *os << std::hex << "Set 0x" << c.Value; }

class Watchdog : public DriverTest, public ::testing::WithParamInterface<WatchdogCase> {};

// Page 0 first, then the setting divided by 4 and rounded up, to 0xC3 of
// page 0 even when another page was selected; the flags make no difference.
TEST_P(Watchdog, SetWritesTheCodeToPageZero) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  auto& ec = board.Device<sim::EmbeddedController>();
  for (uint32_t flags : {0u, StoreFlag}) {
    ec.SetRam(2, 0xFF, 2);
    ec.SetRam(0, 0xC3, 0xEE);
    ec.SetRam(2, 0xC3, 0xEE);
    ec.ClearLog();
    EXPECT_EQ(Set(Item(kWatchdog), GetParam().Value, flags).Status, StatusOk);
    using T = sim::EmbeddedController::Transaction;
    EXPECT_EQ(ec.Log(), (std::vector<T>{{0x81, 2, 0xFF, 0, {}}, {0x81, 0, 0xC3, GetParam().Code, {}}}));
    EXPECT_EQ(ec.Ram(0, 0xC3), GetParam().Code);
    EXPECT_EQ(ec.Ram(2, 0xC3), 0xEE);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, Watchdog,
                         ::testing::Values(WatchdogCase{0, 0}, WatchdogCase{1, 1}, WatchdogCase{4, 1},
                                           WatchdogCase{5, 2}, WatchdogCase{8, 2}, WatchdogCase{9, 3},
                                           WatchdogCase{252, 63}, WatchdogCase{253, 64}, WatchdogCase{255, 64},
                                           WatchdogCase{0x104, 1}, WatchdogCase{0x100, 0}),
                         test::PrintedName());

// The watchdog is written only: Get is unsupported and never reads it. With
// no controller the Set still ends, by the EC's bounds, and reports that
// the controller did not take it.
TEST_F(DriverTest, WatchdogIsNeverReadAndAnAbsentControllerCannotHangIt) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(Get(Item(kWatchdog)).Status, StatusUnsupported);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
  board.Device<sim::EmbeddedController>().SetMode(sim::EmbeddedController::Mode::Absent);
  EXPECT_EQ(Set(Item(kWatchdog), 8).Status, StatusFailed);
}

// ---- USB battery charging ----

Access Rd(uint64_t address, uint8_t width, uint64_t value) { return {AccessKind::MemRead, address, width, value}; }
Access Wr(uint64_t address, uint8_t width, uint64_t value) { return {AccessKind::MemWrite, address, width, value}; }

// One mailbox phase on a controller that takes it at once.
void Phase(std::vector<Access>& t, uint64_t config, uint32_t word0, uint32_t word1) {
  t.insert(t.end(), {Rd(config + 0xE0, 1, 0), Wr(config + 0xF8, 4, word0), Wr(config + 0xFC, 4, word1),
                     Wr(config + 0xE0, 1, 0x02)});
}

void Result(std::vector<Access>& t, uint64_t config, uint32_t low, uint32_t high) {
  t.insert(t.end(), {Rd(config + 0xE0, 1, 1), Rd(config + 0xF0, 4, low), Rd(config + 0xF4, 4, high),
                     Rd(config + 0xE0, 1, 1), Wr(config + 0xE0, 1, 1)});
}

// Every access of one apply to the controller on `bus`, which answers at
// once: the bus number, the read command and its two result words (the
// simulated controller acknowledges with the register word first), then the
// write command with the new word.
std::vector<Access> ApplyTrace(uint8_t bus, uint32_t before, uint32_t after) {
  const uint64_t config = 0xF8000000 + bus * 0x100000ull;
  std::vector<Access> t = {Rd(kSubordinateBusAddress, 1, bus)};
  Phase(t, config, 0x10440, 0xF3D0);
  Phase(t, config, 0, 0);
  Result(t, config, 0xF3D0, 0x10440);
  Result(t, config, before, 0);
  Phase(t, config, 0x10423, 0xF3D0);
  Phase(t, config, after, 0);
  return t;
}

std::vector<Access> MemoryAccesses(const std::vector<Access>& trace) {
  std::vector<Access> out;
  for (const Access& a : trace)
    if (a.Kind == AccessKind::MemRead || a.Kind == AccessKind::MemWrite) out.push_back(a);
  return out;
}

class UsbCharging : public DriverTest {
 protected:
  sim::UsbController& Controller() { return board.Device<sim::UsbController>(); }
  sim::PciRootPort& RootPort() { return board.Device<sim::PciRootPort>(); }

  uint8_t StoredByte() {
    return board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data.at(kSettingOffset);
  }
  void SetStoredByte(uint8_t value) {
    auto data = board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data;
    data.at(kSettingOffset) = value;
    board.Variables().Seed(u"Setup", sim::kSetupVariableGuid, sim::kSetupAttributes, data);
  }
  void StartOnBus(uint8_t bus) {
    RootPort().SetBuses(0, bus, bus);
    ASSERT_EQ(Start(), EFI_SUCCESS);
  }
  ItemRequest SetUsb(uint32_t value, uint32_t flags) { return Set(Item(kUsbCharging), value, flags); }
};

struct UsbSetCase {
  uint32_t Value;
  uint32_t Flags;
  int Stored;  // byte at 0x100A afterwards, -1: never written
  uint32_t RegisterBefore;
  uint32_t RegisterAfter;
};

void PrintTo(const UsbSetCase& c, std::ostream* os) {
  *os << std::hex << "Set 0x" << c.Value << " flags " << c.Flags << " over 0x" << c.RegisterBefore;
}

class UsbChargingSet : public UsbCharging, public ::testing::WithParamInterface<UsbSetCase> {};

// StoreFlag stores 1 for the value 1 and 0 for anything else; ApplyFlag sets
// (value 1) or clears both battery-charging bits of the controller's word,
// leaving its other 30 bits; without either flag nothing happens at all.
TEST_P(UsbChargingSet, StoresAndAppliesAsItsFlagsSay) {
  const UsbSetCase& c = GetParam();
  SetStoredByte(0x5A);
  Controller().SetRegister(0xF3D0, c.RegisterBefore);
  StartOnBus(3);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(SetUsb(c.Value, c.Flags).Status, StatusOk);
  EXPECT_EQ(StoredByte(), c.Stored < 0 ? 0x5A : c.Stored);
  EXPECT_EQ(board.Variables().Writes().size(), c.Stored < 0 ? 0u : 1u);
  EXPECT_EQ(Controller().Register(0xF3D0), c.RegisterAfter);
  EXPECT_EQ(Controller().ProtocolErrors(), 0u);
  const auto memory = MemoryAccesses(board.Trace().Since(mark));
  if (c.Flags & ApplyFlag)
    EXPECT_EQ(memory, ApplyTrace(3, c.RegisterBefore, c.RegisterAfter));
  else
    EXPECT_TRUE(memory.empty());
  if (!c.Flags) {
    EXPECT_TRUE(board.Trace().Since(mark).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbChargingSet,
    ::testing::Values(UsbSetCase{2, StoreFlag, 0, 0x00C8A010, 0x00C8A010},
                      UsbSetCase{1, StoreFlag, 1, 0x00C8A010, 0x00C8A010},
                      UsbSetCase{1, StoreFlag | ApplyFlag, 1, 0x00C8A010, 0x00C8A013},
                      UsbSetCase{1, ApplyFlag, -1, 0x00C8A010, 0x00C8A013},
                      UsbSetCase{1, ApplyFlag, -1, 0xFFFFFFFE, 0xFFFFFFFF},
                      UsbSetCase{0, ApplyFlag, -1, 0xFFFFFFFF, 0xFFFFFFFC},
                      UsbSetCase{0, StoreFlag | ApplyFlag, 0, 0x80000001, 0x80000000},
                      UsbSetCase{0x101, StoreFlag | ApplyFlag, 0, 0x00C8A013, 0x00C8A010},
                      UsbSetCase{2, ApplyFlag, -1, 0x00C8A012, 0x00C8A010},
                      UsbSetCase{1, 0, -1, 0x00C8A010, 0x00C8A010}),
    test::PrintedName());

// Get answers the stored setting with status 1, also when it equals the
// setting's Default (which the stored item reports as 0x21).
TEST_F(UsbCharging, GetReportsTheStoredSettingWithStatusOne) {
  SetStoredByte(1);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ItemRequest r = Get(Item(kUsbCharging));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 1u);
  SetUsb(0, StoreFlag);
  EXPECT_EQ(Get(Item(kAsmUsb31Bc)).Status, StatusOkDefault);
  r = Get(Item(kUsbCharging));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0u);
  EXPECT_EQ(board.Variables().GetCalls(), 2u) << "one read for the cache, one for the store";
}

// A setting that cannot be read or stored is reported as a failure, not as
// "disabled"; the controller is still applied.
TEST_F(UsbCharging, AMissingSetupIsAFailureAndTheApplyStillRuns) {
  board.Variables().Remove(u"Setup", sim::kSetupVariableGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest r = Get(Item(kUsbCharging));
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.Value, 0u);
  EXPECT_EQ(SetUsb(1, StoreFlag | ApplyFlag).Status, StatusFailed);
  EXPECT_EQ(Controller().Register(0xF3D0), 0x00C8A013u);
  EXPECT_EQ(board.Variables().Find(u"Setup", sim::kSetupVariableGuid), nullptr);
}

// The controller's configuration space is the subordinate bus's 1 MiB of
// the window, up to the last bus the window holds.
TEST_F(UsbCharging, ApplyAddressesTheSubordinateBus) {
  for (uint8_t bus : {1, 3, 63}) {
    sim::Board b;
    sim::ConfigureDefaultBoard(b);
    b.Device<sim::PciRootPort>().SetBuses(0, bus, bus);
    sim::DriverImage image(b);
    ASSERT_EQ(image.Start(), EFI_SUCCESS);
    BoardItem* item = nullptr;
    for (uint32_t i = 0; i < image.Exports().SlotCount; ++i)
      if (image.Exports().Slots[i].Id == kUsbCharging) item = *image.Exports().Slots[i].Slot;
    ASSERT_NE(item, nullptr);
    const size_t mark = b.Trace().Mark();
    Set(item, 1, ApplyFlag);
    EXPECT_EQ(MemoryAccesses(b.Trace().Since(mark)), ApplyTrace(bus, 0x00C8A010, 0x00C8A013)) << int(bus);
  }
}

struct NoBusCase {
  const char* Board;
  uint8_t Secondary, Subordinate;
  bool WindowThere;
  uint64_t BusRead;
};

void PrintTo(const NoBusCase& c, std::ostream* os) { *os << c.Board; }

class UsbChargingNoBus : public UsbCharging, public ::testing::WithParamInterface<NoBusCase> {};

// A bus the window cannot reach, or none at all, ends the apply after the
// one read of the bus number; status 1 all the same.
TEST_P(UsbChargingNoBus, TouchesNothingBeyondTheBusNumber) {
  const NoBusCase& c = GetParam();
  RootPort().SetBuses(0, c.Secondary, c.Subordinate);
  if (!c.WindowThere) board.Memory().DetachDevice(sim::PciExpressWindow::kDefaultBase);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(SetUsb(1, ApplyFlag).Status, StatusOk);
  EXPECT_EQ(board.Trace().Since(mark), (std::vector<Access>{Rd(kSubordinateBusAddress, 1, c.BusRead)}));
  EXPECT_TRUE(Controller().Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(Boards, UsbChargingNoBus,
                         ::testing::Values(NoBusCase{"no bus assigned", 0, 0, true, 0},
                                           NoBusCase{"bus 64, past the window", 64, 64, true, 64},
                                           NoBusCase{"bus 0xC0", 0xC0, 0xC0, true, 0xC0},
                                           NoBusCase{"no window (reads float)", 2, 2, false, 0xFF}),
                         test::PrintedName());

// Whatever fails to answer, each wait ends after its bound, nothing more
// is written to the controller, and the Set reports the abandoned apply.
class UsbChargingFault : public UsbCharging {
 protected:
  // The control-byte reads and the writes of one apply to the controller on
  // bus 2, the default.
  struct Counts {
    size_t ControlReads = 0;
    std::vector<Access> Writes;
  };
  Counts Apply() {
    const size_t mark = board.Trace().Mark();
    EXPECT_EQ(SetUsb(1, ApplyFlag).Status, StatusFailed);
    Counts counts;
    for (const Access& a : board.Trace().Since(mark)) {
      if (a.Kind == AccessKind::MemRead && a.Address == 0xF82000E0) ++counts.ControlReads;
      if (a.Kind == AccessKind::MemWrite) counts.Writes.push_back(a);
    }
    return counts;
  }
};

// Nothing below the root port: the control byte floats to 0xFF, busy for
// ever; the first wait runs out and nothing is written.
TEST_F(UsbChargingFault, NoDeviceBehindThePort) {
  RootPort().AttachBelow(nullptr);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Counts counts = Apply();
  EXPECT_EQ(counts.ControlReads, AsmediaMailboxPollLimit);
  EXPECT_TRUE(counts.Writes.empty());
}

TEST_F(UsbChargingFault, AMailboxThatNeverTakesAWord) {
  Controller().SetMode(sim::UsbController::Mode::StuckBusy);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Counts counts = Apply();
  EXPECT_EQ(counts.ControlReads, AsmediaMailboxPollLimit);
  EXPECT_TRUE(counts.Writes.empty());
  EXPECT_TRUE(Controller().Commands().empty());
}

// The read command goes out, its result never comes: the word is never
// written back.
TEST_F(UsbChargingFault, AMailboxThatNeverAnswers) {
  Controller().SetMode(sim::UsbController::Mode::NeverAnswers);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Counts counts = Apply();
  EXPECT_EQ(counts.ControlReads, 2 + AsmediaMailboxPollLimit);
  EXPECT_EQ(counts.Writes.size(), 6u);
  using C = sim::UsbController::Command;
  EXPECT_EQ(Controller().Commands(), (std::vector<C>{{0x10440, 0xF3D0, 0}}));
  EXPECT_EQ(Controller().Register(0xF3D0), 0x00C8A010u);
}

// A controller that takes its time is waited for at every step, and the
// protocol is kept: nothing handed over while busy, nothing taken before it
// shows.
TEST_F(UsbCharging, ASlowControllerIsWaitedFor) {
  for (uint32_t latency : {1u, 50u, AsmediaMailboxPollLimit - 1}) {
    sim::Board b;
    sim::ConfigureDefaultBoard(b);
    auto& controller = b.Device<sim::UsbController>();
    controller.SetLatency(latency);
    sim::DriverImage image(b);
    ASSERT_EQ(image.Start(), EFI_SUCCESS);
    for (uint32_t i = 0; i < image.Exports().SlotCount; ++i)
      if (image.Exports().Slots[i].Id == kUsbCharging) Set(*image.Exports().Slots[i].Slot, 1, ApplyFlag);
    using C = sim::UsbController::Command;
    EXPECT_EQ(controller.Commands(), (std::vector<C>{{0x10440, 0xF3D0, 0}, {0x10423, 0xF3D0, 0x00C8A013}}))
        << latency;
    EXPECT_EQ(controller.Register(0xF3D0), 0x00C8A013u) << latency;
    EXPECT_EQ(controller.ProtocolErrors(), 0u) << latency;
  }
}

// With the stored setting's slot empty (an item left out of a full arena)
// Get answers 0 and Set skips the store but still applies. Run on the
// driver library with the state a fresh image has.
using UsbChargingAlone = test::LibraryTest;

TEST_F(UsbChargingAlone, AnUnbuiltSettingReadsZeroAndIsNotStored) {
  ItemDescriptor descriptor = {};
  descriptor.Id = kUsbCharging;
  UsbBatteryChargingItem item(descriptor);
  ItemRequest r = {};
  item.Get(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0u);
  r = {};
  r.Value = 1;
  r.Flags = StoreFlag | ApplyFlag;
  item.Set(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(board.Variables().GetCalls(), 0u);
  EXPECT_EQ(board.Device<sim::UsbController>().Register(0xF3D0), 0x00C8A013u);
  EXPECT_EQ(gAsmediaConfig.Address(), 0xF8200000u) << "the controller on the default board's bus 2";
}

}  // namespace
