// The HPET clock: the block found once through the "HPET" table, the counter
// started on every reading, femtoseconds turned into microseconds.
#include <gtest/gtest.h>

#include "hw/acpi.h"
#include "hw/hpet.h"
#include "platform/sim_platform.h"
#include "sim/acpi.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/hpet.h"
#include "tests/test_names.h"

namespace {

// Runs the driver's HPET clock against a simulated board and checks the readings, the register
// traffic and the driver state they leave. The fixture places a simulated timer block on the
// board, attaches the board as the platform and zeroes gRsdtAddress and gHpetBase, which outlive a
// test and would otherwise carry a base over from the one before. A test then installs the ACPI
// tables, sets period and counter, and calls HpetMicroseconds, which looks the base up only while
// gHpetBase is zero.
class HpetTest : public ::testing::Test {
 protected:
  HpetTest() : hpet(sim::Hpet::Install(board, layout.HpetBase)) {
    SimAttachPlatform(board.PlatformOps());
    gRsdtAddress = 0;  // as a fresh load has them
    gHpetBase = 0;
  }
  // The body runs before the members are destroyed, so the platform is detached while the board
  // still exists.
  ~HpetTest() override { SimAttachPlatform(nullptr); }

  sim::Board board;
  sim::AcpiLayout layout;
  // Must stay declared after board and layout: members are initialised in declaration order, and
  // Install uses both.
  sim::Hpet& hpet;
};

struct ConversionCase {
  uint32_t Period;  // femtoseconds per tick
  uint64_t Counter;
  uint32_t Microseconds;
};

class HpetConversionTest : public HpetTest, public ::testing::WithParamInterface<ConversionCase> {};

// The counter is stopped first so that the reading sees exactly the value set, not one advanced by
// the register accesses on the way.
TEST_P(HpetConversionTest, CounterTimesPeriodInMicroseconds) {
  const ConversionCase& c = GetParam();
  sim::InstallAcpiTables(board, layout);
  hpet.Stop();
  hpet.SetPeriod(c.Period);
  hpet.SetCounter(c.Counter);
  EXPECT_EQ(HpetMicroseconds(), c.Microseconds);
}

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << "period " << c.Period << " counter " << c.Counter;
}

// The product is taken in 64 bits, divided by 10^9 and cut to 32 bits. For example, 25 ticks of
// 100000000 fs make 2500000000 fs, which gives 2, and 8 times 2^62 is 2^65, which leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Counters, HpetConversionTest,
    ::testing::Values(ConversionCase{100000000, 25, 2},  // a 10 MHz counter: 2.5 truncated
                      ConversionCase{100000000, 0, 0}, ConversionCase{100000000, 9, 0},
                      ConversionCase{100000000, 10, 1},
                      ConversionCase{69841279, 14318180, 1000000},            // 14.318 MHz, one second
                      ConversionCase{1000000000, 0x100000005ull, 5},          // 2^32 us wraps
                      ConversionCase{1, ~0ull, 1266874889},                   // 18446744073 us, low 32 bits
                      ConversionCase{8, 1ull << 62, 0}),                      // the product wraps at 2^64 fs
    test::PrintedName());

TEST_F(HpetTest, FirstReadingFindsTheBlockAndStartsTheCounter) {
  sim::InstallAcpiTables(board, layout);
  hpet.SetPeriod(1000000000);  // one tick a microsecond
  hpet.SetTicksPerAccess(5);
  // A bit other than enable is set beforehand, to show that starting the counter keeps what the
  // register already held.
  hpet.SetConfiguration(sim::Hpet::kLegacyRoute);
  const uint32_t first = HpetMicroseconds();
  EXPECT_EQ(gHpetBase, layout.HpetBase);
  EXPECT_EQ(hpet.Configuration(), sim::Hpet::kLegacyRoute | sim::Hpet::kEnable) << "other bits written back";
  const uint32_t second = HpetMicroseconds();
  EXPECT_GT(first, 0u);
  EXPECT_GT(second, first);
}

// Once the block is known a reading is three register reads and one write.
TEST_F(HpetTest, KnownBlockCostsFourRegisterAccesses) {
  sim::InstallAcpiTables(board, layout);
  hpet.Stop();
  hpet.SetPeriod(100000000);
  hpet.SetCounter(2500);
  // This reading does the table lookup and sets the enable bit, so the trace after the mark holds
  // register accesses alone and the configuration already reads 1.
  HpetMicroseconds();
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(HpetMicroseconds(), 250u);
  const uint64_t base = layout.HpetBase;
  // The period sits in the high 32 bits of the capabilities register, so 2500 ticks of 100000000
  // fs come out as 250 us.
  const uint64_t capabilities = (uint64_t{100000000} << 32) | 0x8086A701;
  const std::vector<sim::Access> expected = {
      {sim::AccessKind::MemRead, base + 0x10, 8, 1},
      {sim::AccessKind::MemWrite, base + 0x10, 8, 1},
      {sim::AccessKind::MemRead, base + 0x00, 8, capabilities},
      {sim::AccessKind::MemRead, base + 0xF0, 8, 2500},
  };
  EXPECT_EQ(board.Trace().Since(mark), expected);
}

TEST_F(HpetTest, TheBaseIsKeptOnceFound) {
  sim::InstallAcpiTables(board, layout);
  HpetMicroseconds();
  board.Memory().Poke32(layout.Hpet(), 0);  // the table is gone; the base is not
  // With the cached table address cleared as well, a new lookup would fail, so the 77 can only
  // come through the base kept in gHpetBase.
  gRsdtAddress = 0;
  hpet.Stop();
  hpet.SetPeriod(1000000000);
  hpet.SetCounter(77);
  EXPECT_EQ(HpetMicroseconds(), 77u);
}

struct MissingCase {
  const char* Name;
  sim::AcpiFault Fault;
  uint64_t TableBase;  // the address the HPET table gives
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.Name; }

class HpetMissingTest : public HpetTest, public ::testing::WithParamInterface<MissingCase> {};

// Zero in gHpetBase means not found, so a failed lookup leaves nothing cached and each call
// searches the tables again. The counter is set to a nonzero value so that a reading of 0 cannot
// be mistaken for a real one.
TEST_P(HpetMissingTest, WithoutAnHpetEveryReadingIsZeroAndLooksAgain) {
  const MissingCase& c = GetParam();
  // Fault and base must be in the layout before the tables are built from it; the simulated block
  // itself stays where the fixture installed it.
  layout.Fault = c.Fault;
  layout.HpetBase = c.TableBase;
  sim::InstallAcpiTables(board, layout);
  hpet.SetCounter(1000000);
  for (int call = 0; call < 3; ++call) {
    uint64_t before = board.Memory().Reads();
    EXPECT_FALSE(HpetFound());
    EXPECT_GT(board.Memory().Reads(), before) << "the lookup runs again";
    before = board.Memory().Reads();
    EXPECT_EQ(HpetMicroseconds(), 0u);
    EXPECT_EQ(gHpetBase, 0u);
    EXPECT_GT(board.Memory().Reads(), before) << "the lookup runs again";
  }
  EXPECT_EQ(hpet.Configuration(), 0u) << "no register was touched";
}

INSTANTIATE_TEST_SUITE_P(Boards, HpetMissingTest,
                         ::testing::Values(MissingCase{"NoRsdp", sim::AcpiFault::NoRsdp, 0xFED00000},
                                           MissingCase{"NoTableListed", sim::AcpiFault::ZeroEntry, 0xFED00000},
                                           MissingCase{"TableGivesNoBase", sim::AcpiFault::None, 0}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.Name); });

// Uses no fixture, so it clears the two driver globals and detaches the platform itself, before
// the local board goes away.
TEST(DefaultBoardHpet, ClockRunsOnTheDefaultBoard) {
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  SimAttachPlatform(board.PlatformOps());
  gRsdtAddress = 0;
  gHpetBase = 0;
  EXPECT_TRUE(HpetFound());
  const uint32_t first = HpetMicroseconds();
  EXPECT_EQ(gHpetBase, sim::Hpet::kDefaultBase);
  EXPECT_GT(HpetMicroseconds(), first);
  SimAttachPlatform(nullptr);
}

}  // namespace
