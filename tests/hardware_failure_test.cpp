// Every item operation that waits on hardware, on a board where one device
// never answers: the embedded controller (never ready, stuck, absent, a
// result shown early while it stays busy), the overclocking mailbox (busy or
// stuck past its bound) or the USB controller's mailbox (never answering,
// stuck busy). A Get built on an answer that never came fails with Value 0;
// a Set whose hardware did not take or confirm it fails; no controller byte
// is written back after its read timed out; the controller is left on page
// 0; the call's writes to every other device and to the variables are the
// healthy board's, and so are its controller writes where the controller
// still takes every byte, the write-backs apart; and a failing device
// changes nothing that the operations on the other devices answer.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/item.h"
#include "hw/ec.h"
#include "items/cpu/overclocking.h"
#include "items/fan/low_speed.h"
#include "items/fan/source_lists.h"
#include "items/fan/sources.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/image.h"
#include "sim/oc_mailbox.h"
#include "sim/pcie.h"
#include "tests/call_checks.h"

namespace {

enum class Device { Ec, Mailbox, Usb };

struct Fault {
  const char* Name;
  Device Broken;
  // The controller still takes the bytes handed to it, only its results
  // never come: an operation that only writes gets through.
  bool TakesBytes;
  void (*Break)(sim::Board& board);
  // Every write reaches the controller's RAM, also after a read that timed
  // out (an early result leaves the controller busy past the next write).
  bool WritesLand = false;
};

using EcMode = sim::EmbeddedController::Mode;
using UsbMode = sim::UsbController::Mode;
using EcTransaction = sim::EmbeddedController::Transaction;

void SetEc(sim::Board& board, EcMode mode, uint32_t polls = 0) { board.Device<sim::EmbeddedController>().SetMode(mode, polls); }

constexpr Fault kFaults[] = {
    {"EcNeverReady", Device::Ec, true, [](sim::Board& b) { SetEc(b, EcMode::NeverReady); }, true},
    {"EcStuck", Device::Ec, false, [](sim::Board& b) { SetEc(b, EcMode::StuckBusy); }},
    {"EcAbsent", Device::Ec, false, [](sim::Board& b) { SetEc(b, EcMode::Absent); }},
    // Busy for longer than a whole operation's poll budget after each result.
    {"EcEarlyResult", Device::Ec, true, [](sim::Board& b) { SetEc(b, EcMode::EarlyResult, 2 * EcPollLimit); }},
    {"MailboxBusy", Device::Mailbox, false,
     [](sim::Board& b) { b.Device<sim::OverclockingMailbox>().SetBusyReads(MailboxReadLimit); }},
    {"MailboxStuck", Device::Mailbox, false, [](sim::Board& b) { b.Device<sim::OverclockingMailbox>().SetStuck(true); }},
    {"UsbNeverAnswers", Device::Usb, false,
     [](sim::Board& b) { b.Device<sim::UsbController>().SetMode(UsbMode::NeverAnswers); }},
    {"UsbStuck", Device::Usb, false, [](sim::Board& b) { b.Device<sim::UsbController>().SetMode(UsbMode::StuckBusy); }},
};

// The chassis fan 1 list names the chipset temperature, which its
// low-speed switch then reads from the controller.
const std::vector<uint32_t> kPchOnChassisFan1 = {0x04070070, SourcePch, SourceListEnd};

// Threshold 60 C, above the default board's chipset reading (50 C): the
// cool branch both where the reading came and where it did not (counted as
// 0), so the pads and the monitor see the same writes.
LowSpeedRecord AutomaticRecord() {
  LowSpeedRecord record = {};
  record.Mode = LowSpeedAutomatic;
  for (uint8_t& point : record.HotCurve) point = 60;
  for (uint8_t& point : record.CoolCurve) point = 30;
  return record;
}

struct Call {
  const char* Name;
  Device Reaches;
  bool IsGet;
  // A Set that reads the controller: a read-modify-write or a completion
  // status. Such a Set fails also where the controller takes bytes.
  bool ReadsEc;
  ItemId Id;
  uint32_t Value = 0;
  uint32_t Flags = StoreFlag;
  std::vector<uint32_t> Block = {};
  bool LowSpeedRecordBlock = false;
  std::vector<uint32_t> ListFirst = {};  // a multi-source switch Set made on the healthy board first
};

const Call kCalls[] = {
    {"PchTemperatureGet", Device::Ec, true, true, 0x06030028},
    {"ExtSensorTemperatureGet", Device::Ec, true, true, 0x06030032},
    {"CpuOptFanGet", Device::Ec, true, true, 0x06040023},
    {"ExtensionFanGet", Device::Ec, true, true, 0x060400E2},
    {"StandbyVoltageGet", Device::Ec, true, true, 0x06020071},
    {"DramVoltageGet", Device::Ec, true, true, 0x03020032},
    {"VrmLoadLineGet", Device::Ec, true, true, 0x0E080020},
    {"GraphicsFrequencyGet", Device::Mailbox, true, false, 0x03010060},
    {"FanOffSet", Device::Ec, false, true, 0x04070025, 0, StoreFlag, {0xE2, 0}},
    {"RpmModeSet", Device::Ec, false, true, 0x04060027, 0, StoreFlag, {0xE0, 1}},
    {"WeightedCurveSet", Device::Ec, false, true, 0x04060021, 0, StoreFlag, {0xE1, 0, 40, 50, 60, 20, 30, 40}},
    {"MultiSourceSwitchSet", Device::Ec, false, true, 0x040D002B, 0, StoreFlag, kPchOnChassisFan1},
    {"LowSpeedSwitchSet", Device::Ec, false, true, 0x040D007D, 0, StoreFlag, {}, true, kPchOnChassisFan1},
    {"DramVoltageSet", Device::Ec, false, true, 0x03020032, 1200},
    {"StepUpSet", Device::Ec, false, false, 0x04060029, 0, StoreFlag, {0xE0, 5}},
    {"RpmToleranceSet", Device::Ec, false, false, 0x04060028, 0, StoreFlag, {0xE0, 0x120, 0x340}},
    {"GpuTemperatureSet", Device::Ec, false, false, 0x0406002C, 40},
    {"WatchdogSet", Device::Ec, false, false, 0x11060007, 5},
    {"VrmLoadLineSet", Device::Ec, false, false, 0x0E080020, 1},
    {"TurboProfileSet", Device::Ec, false, false, 0x0B060024, 1},
    {"GraphicsFrequencySet", Device::Mailbox, false, false, 0x03010060, 3},
    {"UsbChargingApply", Device::Usb, false, false, 0x11060013, 1, StoreFlag | ApplyFlag},
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.Name; }
void PrintTo(const Fault& f, std::ostream* os) { *os << f.Name; }

BoardItem* ItemOf(const HostExports& exports, ItemId id) {
  for (uint32_t i = 0; i < exports.SlotCount; ++i)
    if (exports.Slots[i].Id == id) return *exports.Slots[i].Slot;
  return nullptr;
}

struct Outcome {
  uint32_t Status;
  uint32_t Value;
  std::vector<uint8_t> Rewritten;
  std::set<uint8_t> TimedOutReads;
  uint8_t EcPage;  // selected when the call returned
  std::vector<sim::Access> Writes;  // port, MSR and memory writes, in order
  std::vector<EcTransaction> EcWrites;  // the controller's log of them
  std::map<std::u16string, std::vector<uint8_t>> Variables;
};

// Beyond bus 0 of the configuration window lies only the USB controller.
constexpr uint64_t kUsbConfigFirst = sim::PciExpressWindow::kDefaultBase + (1u << 20);
constexpr uint64_t kUsbConfigEnd = sim::PciExpressWindow::kDefaultBase + sim::PciExpressWindow::kSize;

// Whether a write goes to `device`.
bool Reaches(const sim::Access& write, Device device) {
  const uint64_t at = write.Address;
  switch (device) {
    case Device::Ec:
      return write.Kind == sim::AccessKind::PortWrite && (at == EcDataPort || at == EcCommandPort);
    case Device::Mailbox:
      return write.Kind == sim::AccessKind::MsrWrite && at == OverclockingMailbox;
    case Device::Usb:
      return write.Kind == sim::AccessKind::MemWrite && at >= kUsbConfigFirst && at < kUsbConfigEnd;
  }
  return false;
}

std::vector<sim::Access> WritesElsewhere(const Outcome& o, Device broken) {
  std::vector<sim::Access> writes;
  for (const sim::Access& a : o.Writes)
    if (!Reaches(a, broken)) writes.push_back(a);
  return writes;
}

std::vector<EcTransaction> EcWritesBesides(const Outcome& o, const std::set<uint8_t>& timedOut) {
  std::vector<EcTransaction> writes;
  for (const EcTransaction& w : o.EcWrites)
    if (!timedOut.count(w.Address)) writes.push_back(w);
  return writes;
}

// The call on a freshly loaded driver, with `fault` (none: a healthy board)
// applied after start-up and after the call's preparation.
Outcome RunCall(const Call& call, const Fault* fault) {
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  sim::DriverImage image(board);
  EXPECT_EQ(image.Start(), EFI_SUCCESS);
  const HostExports& exports = image.Exports();
  if (!call.ListFirst.empty()) {
    std::vector<uint32_t> list = call.ListFirst;
    ItemRequest request = {};
    request.Block = list.data();
    request.BlockSize = static_cast<uint32_t>(4 * list.size());
    ItemOf(exports, 0x040D002B)->Set(request);
    EXPECT_EQ(request.Status, StatusOk);
  }
  if (fault) fault->Break(board);
  BoardItem* item = ItemOf(exports, call.Id);
  EXPECT_NE(item, nullptr);
  if (!item) return {};
  std::vector<uint32_t> block = call.Block;
  LowSpeedRecord record = AutomaticRecord();
  ItemRequest request = {};
  request.Value = call.Value;
  request.Flags = call.Flags;
  if (call.LowSpeedRecordBlock) {
    request.Block = &record;
    request.BlockSize = sizeof(record);
  } else if (!block.empty()) {
    request.Block = block.data();
    request.BlockSize = static_cast<uint32_t>(4 * block.size());
  }
  auto& ec = board.Device<sim::EmbeddedController>();
  board.Trace().Clear();
  ec.ClearLog();
  if (call.IsGet)
    item->Get(request);
  else
    item->Set(request);
  const test::EcTimeOuts timeOuts = test::FindEcTimeOuts(board.Trace().Entries());
  Outcome o = {request.Status, request.Value, timeOuts.Rewritten, timeOuts.TimedOutReads, ec.Page(), {}, {}, {}};
  for (const sim::Access& a : board.Trace().Entries())
    if (a.Kind == sim::AccessKind::PortWrite || a.Kind == sim::AccessKind::MsrWrite ||
        a.Kind == sim::AccessKind::MemWrite)
      o.Writes.push_back(a);
  for (const auto& t : ec.Log())
    if (t.Command == EcCommandWrite) o.EcWrites.push_back(t);
  for (const auto& [key, variable] : board.Variables().All()) o.Variables[key.Name] = variable.Data;
  return o;
}

class HardwareFailure : public ::testing::TestWithParam<std::tuple<Call, Fault>> {};

TEST_P(HardwareFailure, IsReportedAndNeverWrittenBack) {
  const auto& [call, fault] = GetParam();
  const Outcome healthy = RunCall(call, nullptr);
  ASSERT_TRUE(healthy.Status == StatusOk || healthy.Status == StatusOkDefault) << "the healthy board answers";
  const Outcome broken = RunCall(call, &fault);
  EXPECT_TRUE(broken.Rewritten.empty()) << "EC 0x" << std::hex << int{broken.Rewritten.front()}
                                        << " written back after its read timed out";
  EXPECT_EQ(broken.EcPage, 0) << "page 0 selected again";
  EXPECT_EQ(WritesElsewhere(broken, fault.Broken), WritesElsewhere(healthy, fault.Broken))
      << "the writes to the devices that answer";
  EXPECT_EQ(broken.Variables, healthy.Variables) << "the store steps";
  if (fault.WritesLand) {
    EXPECT_EQ(EcWritesBesides(broken, broken.TimedOutReads), EcWritesBesides(healthy, broken.TimedOutReads))
        << "the controller writes whose data came from no read that timed out";
  }
  if (call.Reaches != fault.Broken) {
    EXPECT_EQ(broken.Status, healthy.Status);
    EXPECT_EQ(broken.Value, healthy.Value);
  } else if (call.IsGet) {
    EXPECT_EQ(broken.Status, StatusFailed);
    EXPECT_EQ(broken.Value, 0u);
  } else {
    const bool getsThrough = fault.TakesBytes && !call.ReadsEc;
    EXPECT_EQ(broken.Status, getsThrough ? healthy.Status : uint32_t{StatusFailed});
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Call, Fault>>& info) {
  return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
}

INSTANTIATE_TEST_SUITE_P(Devices, HardwareFailure, ::testing::Combine(::testing::ValuesIn(kCalls), ::testing::ValuesIn(kFaults)),
                         CaseName);

}  // namespace
