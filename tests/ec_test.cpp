// The embedded-controller handshake as the ports see it: the exact access
// order of each operation on a healthy controller, the page convention, and
// the poll bound on controllers that never answer.
#include <gtest/gtest.h>

#include <functional>

#include "hw/ec.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/ec.h"
#include "tests/test_names.h"

namespace {

using sim::Access;
using sim::PortIn;
using sim::PortOut;
using Mode = sim::EmbeddedController::Mode;

// Expected traces, built in the order the ports see them.
struct Expect {
  std::vector<Access> Trace;
  Expect& Status(uint8_t value, size_t times = 1) {
    for (size_t i = 0; i < times; ++i) Trace.push_back(PortIn(EcCommandPort, value));
    return *this;
  }
  Expect& Out(uint16_t port, uint8_t value) {
    Trace.push_back(PortOut(port, value));
    return *this;
  }
  Expect& In(uint16_t port, uint8_t value) {
    Trace.push_back(PortIn(port, value));
    return *this;
  }
};

class EcTest : public ::testing::Test {
 protected:
  EcTest() : ec(sim::EmbeddedController::Install(board)) { SimAttachPlatform(board.PlatformOps()); }
  ~EcTest() override { SimAttachPlatform(nullptr); }

  std::vector<Access> Since(size_t mark) { return board.Trace().Since(mark); }

  size_t Count(size_t mark, sim::AccessKind kind, uint16_t port) {
    size_t n = 0;
    for (const Access& a : board.Trace().Since(mark)) n += a.Kind == kind && a.Address == port;
    return n;
  }

  sim::Board board;
  sim::EmbeddedController& ec;
};

TEST_F(EcTest, ReadIsExactlyTheHandshake) {
  ec.SetRam(0, 0x3D, 0x2A);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(EcRead(0x3D), 0x2A);
  const std::vector<sim::Access> expected = {
      PortIn(0x66, 0x00), PortOut(0x66, 0x80), PortIn(0x66, 0x00),  // command taken
      PortIn(0x66, 0x00), PortOut(0x62, 0x3D), PortIn(0x66, 0x01),  // address taken, result ready
      PortIn(0x66, 0x01), PortIn(0x62, 0x2A),                       // OBF seen, result read
  };
  EXPECT_EQ(Since(mark), expected);
}

TEST_F(EcTest, WriteIsExactlyTheHandshake) {
  const size_t mark = board.Trace().Mark();
  EcWrite(0x43, 0x07);
  const std::vector<sim::Access> expected = {
      PortIn(0x66, 0x00), PortOut(0x66, 0x81), PortIn(0x66, 0x00),
      PortIn(0x66, 0x00), PortOut(0x62, 0x43), PortIn(0x66, 0x00),
      PortIn(0x66, 0x00), PortOut(0x62, 0x07), PortIn(0x66, 0x00),
  };
  EXPECT_EQ(Since(mark), expected);
  EXPECT_EQ(ec.Ram(0, 0x43), 0x07);
}

// A slow controller costs exactly the polls its answers call for, and not
// one access more.
class SlowEcTest : public EcTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SlowEcTest, ReadPollsOnlyAsLongAsTheControllerTakes) {
  const uint32_t n = GetParam();
  ec.SetMode(Mode::Slow, n);
  ec.SetRam(0, 0xBC, 0x5C);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(EcRead(0xBC), 0x5C);
  Expect expected;
  expected.Status(0x00).Out(0x66, 0x80).Status(0x06, n).Status(0x00);
  expected.Status(0x00).Out(0x62, 0xBC).Status(0x06, n).Status(0x00).Status(0x00, n - 1).Status(0x01);
  expected.In(0x62, 0x5C);
  EXPECT_EQ(Since(mark), expected.Trace);
}

TEST_P(SlowEcTest, WritePollsOnlyAsLongAsTheControllerTakes) {
  const uint32_t n = GetParam();
  ec.SetMode(Mode::Slow, n);
  const size_t mark = board.Trace().Mark();
  EcWrite(0x59, 0x30);
  Expect expected;
  for (uint8_t byte : {0x81, 0x59, 0x30})
    expected.Status(0x00).Out(byte == 0x81 ? 0x66 : 0x62, byte).Status(0x06, n).Status(0x00);
  EXPECT_EQ(Since(mark), expected.Trace);
  EXPECT_EQ(ec.Ram(0, 0x59), 0x30);
}

INSTANTIATE_TEST_SUITE_P(Polls, SlowEcTest, ::testing::Values(1u, 3u, 40u),
                         test::PrintedName());

// Bit 2 alone keeps a write waiting, OBF alone does not, and a result byte
// left over from an earlier transaction is not read away.
TEST_F(EcTest, BusyBitHoldsAWriteAndAStaleResultIsNotDrained) {
  board.Ports().Write(0x66, 1, 0x80);  // a read that nobody finished
  board.Ports().Read(0x66, 1);
  board.Ports().Write(0x62, 1, 0x10);
  ASSERT_EQ(board.Ports().Read(0x66, 1), 0x01u);
  ec.SetBusyPolls(2);
  const size_t mark = board.Trace().Mark();
  EcWrite(0x20, 0x33);
  Expect expected;
  expected.Status(0x05, 2).Status(0x01).Out(0x66, 0x81).Status(0x00);
  expected.Status(0x00).Out(0x62, 0x20).Status(0x00);
  expected.Status(0x00).Out(0x62, 0x33).Status(0x00);
  EXPECT_EQ(Since(mark), expected.Trace);
  EXPECT_EQ(ec.Ram(0, 0x20), 0x33);
}

// A result that is ready while bit 2 still says busy is read only once the
// controller shows the address taken.
TEST_F(EcTest, ReadWaitsForTheAddressToBeTakenBeforeLookingAtObf) {
  ec.SetMode(Mode::EarlyResult, 3);
  ec.SetRam(0, 0x92, 0x03);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(EcRead(0x92), 0x03);
  Expect expected;
  expected.Status(0x00).Out(0x66, 0x80).Status(0x00);
  expected.Status(0x00).Out(0x62, 0x92).Status(0x05, 3).Status(0x01);
  expected.Status(0x01).In(0x62, 0x03);
  EXPECT_EQ(Since(mark), expected.Trace);
}

TEST_F(EcTest, PageSelectReachesEveryPageFromAnyPage) {
  for (uint8_t page = 0; page < 3; ++page) ec.SetRam(page, 0x3D, static_cast<uint8_t>(0x10 + page));
  for (uint8_t page : {2, 1, 0, 2, 0}) {
    EcWrite(EcPageSelect, page);
    EXPECT_EQ(ec.Page(), page);
    EXPECT_EQ(EcRead(0x3D), 0x10 + page) << "page " << int(page);
  }
  EcWrite(EcPageSelect, EcPage1);
  EcWrite(0x3E, 0x99);
  EXPECT_EQ(ec.Ram(1, 0x3E), 0x99);
  EXPECT_EQ(ec.Ram(0, 0x3E), 0x00);
  EXPECT_EQ(ec.Page(), 1) << "a read or write leaves the page as it was";
}

// Page 0's 0x44-0x5A belong to the fan 0x43 selects: a write for one fan
// leaves another's bytes alone, and the bank follows the select both ways;
// the rest of page 0 and the other pages are not banked.
TEST_F(EcTest, FanSelectPicksTheBankOf0x44To0x5A) {
  ec.SetFanRam(0x0A, 0x57, 0x03);
  ec.SetFanRam(0x0B, 0x57, 0x04);
  EcWrite(0x43, 0x0A);
  EXPECT_EQ(EcRead(0x57), 0x03);
  EcWrite(0x43, 0x0B);
  EXPECT_EQ(EcRead(0x57), 0x04);
  EcWrite(0x44, 0x4D);
  EcWrite(0x5A, 0x02);
  EcWrite(0x43, 0x01);
  EXPECT_EQ(EcRead(0x44), 0x00) << "a bank never written reads 0";
  EcWrite(0x44, 0x0B);
  EXPECT_EQ(ec.FanRam(0x0B, 0x44), 0x4D);
  EXPECT_EQ(ec.FanRam(0x0B, 0x5A), 0x02);
  EXPECT_EQ(ec.FanRam(0x01, 0x44), 0x0B);
  EXPECT_EQ(ec.Ram(0, 0x44), 0x0B) << "Ram reads the selected fan's bank";
  for (const uint8_t unbanked : {0x42, 0x5B}) {
    EcWrite(unbanked, 0x11);
    EcWrite(0x43, 0x0A);
    EXPECT_EQ(EcRead(unbanked), 0x11) << int(unbanked);
  }
  EcWrite(EcPageSelect, EcPage1);
  EcWrite(0x57, 0x77);
  EcWrite(0x43, 0x0B);
  EXPECT_EQ(EcRead(0x57), 0x77) << "page 1 has no fan banks";
  EXPECT_EQ(ec.FanRam(0x0B, 0x57), 0x04);
}

TEST_F(EcTest, NotifyCommandHandsOverItsTwoDataBytes) {
  ec.SetRam(0, 0xFF, 2);
  const size_t mark = board.Trace().Mark();
  EXPECT_TRUE(EcWaitWriteCommand(VrmChangeNotify));
  EXPECT_TRUE(EcWaitWriteData(0x0C));
  EXPECT_TRUE(EcWaitWriteData(0x81));
  Expect expected;
  expected.Status(0x00).Out(0x66, 0xB0).Status(0x00);
  expected.Status(0x00).Out(0x62, 0x0C).Status(0x00);
  expected.Status(0x00).Out(0x62, 0x81).Status(0x00);
  EXPECT_EQ(Since(mark), expected.Trace);
  const std::vector<sim::EmbeddedController::Transaction> log = {{0xB0, 2, 0, 0, {0x0C, 0x81}}};
  EXPECT_EQ(ec.Log(), log);
}

// Controllers that never answer, or answer too slowly: each operation makes
// at most EcPollLimit status reads, and a transaction that runs out writes no
// further byte of it. Without a controller the first status read ends it.
// A read-modify-write is two operations, and writes nothing back when its
// read ran out.
enum class Op { Read, Write, Command, Data, Update };

struct BoundCase {
  const char* Name;
  Mode EcMode;
  uint32_t SlowPolls;
  Op Operation;
  uint32_t StatusReads;
  uint32_t Writes;
  bool Completed;  // the read returned the byte, the write reached RAM, the byte was taken; as reported
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.Name; }

class EcBoundTest : public EcTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(EcBoundTest, EveryOperationEndsWithinTheBound) {
  const BoundCase& c = GetParam();
  ec.SetRam(0, 0x3D, 0x2A);
  ec.SetMode(c.EcMode, c.SlowPolls);
  const size_t mark = board.Trace().Mark();
  bool completed = false;
  uint8_t read = 0;
  switch (c.Operation) {
    case Op::Read:
      read = 0x5A;
      completed = EcTryRead(0x3D, read);
      if (completed) {
        EXPECT_EQ(read, 0x2A);
      }
      break;
    case Op::Write:
      completed = EcTryWrite(0x3D, 0x77);
      EXPECT_EQ(ec.Ram(0, 0x3D) == 0x77, completed);
      break;
    case Op::Command: completed = EcWaitWriteCommand(VrmChangeNotify); break;
    case Op::Data: completed = EcWaitWriteData(0x12); break;
    case Op::Update:
      completed = EcUpdateBits(0x3D, 0x0F, 0x50);
      EXPECT_EQ(ec.Ram(0, 0x3D), completed ? 0x70 : 0x2A);
      break;
  }
  const size_t statusReads = Count(mark, sim::AccessKind::PortRead, EcCommandPort);
  EXPECT_LE(statusReads, (c.Operation == Op::Update ? 2 : 1) * EcPollLimit);
  EXPECT_EQ(statusReads, c.StatusReads);
  EXPECT_EQ(Count(mark, sim::AccessKind::PortWrite, EcDataPort) + Count(mark, sim::AccessKind::PortWrite, EcCommandPort),
            c.Writes);
  const bool reads = c.Operation == Op::Read || c.Operation == Op::Update;
  EXPECT_EQ(Count(mark, sim::AccessKind::PortRead, EcDataPort), reads && c.Completed ? 1u : 0u);
  EXPECT_EQ(completed, c.Completed);
  if (c.Operation == Op::Read && !c.Completed) {
    EXPECT_EQ(read, 0x5A) << "a time-out leaves the caller's byte alone";
    EXPECT_EQ(EcRead(0x3D), 0xFF) << "what a floating bus reads";
  }
}

constexpr uint32_t kBound = EcPollLimit;

INSTANTIATE_TEST_SUITE_P(
    Faults, EcBoundTest,
    ::testing::Values(
        BoundCase{"AbsentRead", Mode::Absent, 0, Op::Read, 1, 0, false},
        BoundCase{"AbsentWrite", Mode::Absent, 0, Op::Write, 1, 0, false},
        BoundCase{"AbsentCommand", Mode::Absent, 0, Op::Command, 1, 0, false},
        BoundCase{"AbsentData", Mode::Absent, 0, Op::Data, 1, 0, false},
        BoundCase{"StuckBusyRead", Mode::StuckBusy, 0, Op::Read, kBound, 0, false},
        BoundCase{"StuckBusyWrite", Mode::StuckBusy, 0, Op::Write, kBound, 0, false},
        BoundCase{"StuckBusyCommand", Mode::StuckBusy, 0, Op::Command, kBound, 0, false},
        BoundCase{"StuckBusyData", Mode::StuckBusy, 0, Op::Data, kBound, 0, false},
        // Command and address are taken, the result never comes.
        BoundCase{"NeverReadyRead", Mode::NeverReady, 0, Op::Read, kBound, 2, false},
        BoundCase{"NeverReadyWrite", Mode::NeverReady, 0, Op::Write, 6, 3, true},
        BoundCase{"NeverReadyCommand", Mode::NeverReady, 0, Op::Command, 2, 1, true},
        // 300 polls a byte still fits one operation's bound...
        BoundCase{"Slow300Read", Mode::Slow, 300, Op::Read, 1 + 301 + 1 + 301 + 300, 2, true},
        BoundCase{"Slow300Write", Mode::Slow, 300, Op::Write, 3 * (1 + 301), 3, true},
        // ...600 does not: the address is written, the value never is.
        BoundCase{"Slow600Read", Mode::Slow, 600, Op::Read, kBound, 2, false},
        BoundCase{"Slow600Write", Mode::Slow, 600, Op::Write, kBound, 2, false},
        BoundCase{"Slow600Command", Mode::Slow, 600, Op::Command, 1 + 601, 1, true},
        BoundCase{"Slow1000Data", Mode::Slow, 1000, Op::Data, kBound, 1, false},
        BoundCase{"NormalUpdate", Mode::Normal, 0, Op::Update, 5 + 6, 5, true},
        BoundCase{"AbsentUpdate", Mode::Absent, 0, Op::Update, 1, 0, false},
        BoundCase{"NeverReadyUpdate", Mode::NeverReady, 0, Op::Update, kBound, 2, false},
        BoundCase{"Slow300Update", Mode::Slow, 300, Op::Update, 1 + 301 + 1 + 301 + 300 + 3 * (1 + 301), 5, true}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.Name); });

}  // namespace
