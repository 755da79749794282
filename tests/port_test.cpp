// Port access by width: what reaches the bus, and what reaches the caller.
#include <gtest/gtest.h>

#include <array>

#include "hw/port.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "tests/test_names.h"

namespace {

// A port that answers 0x89ABCDEF, cut to the width asked for.
class Pattern : public sim::PortDevice {
 public:
  // Answers with all 32 bits whatever the width, so cutting the value down is left to the code
  // between the device and the caller.
  uint32_t PortRead(uint16_t, uint8_t) override { return 0x89ABCDEF; }
  void PortWrite(uint16_t, uint8_t, uint32_t) override {}
};

constexpr uint16_t kPort = 0x0A10;

class PortTest : public ::testing::Test {
 protected:
  PortTest() {
    board.Ports().Attach(kPort, kPort, device);
    SimAttachPlatform(board.PlatformOps());
  }
  ~PortTest() override { SimAttachPlatform(nullptr); }

  // Declared before the board, so it is destroyed after it and the board does not outlast a device
  // attached to it.
  Pattern device;
  sim::Board board;
};

// Result is 1 for an accepted width and 0 for a refused one. A refused width must leave the
// destination as it was and put nothing on the bus.
struct WidthCase {
  uint8_t Width;
  uint32_t Result;
  std::array<uint8_t, 8> Destination;  // after a read into eight 0xCC bytes
  uint64_t WrittenValue;               // what a write of 0x123401A5 puts on the bus
};

class PortWidthTest : public PortTest, public ::testing::WithParamInterface<WidthCase> {};

// The filler differs from all four bytes of the pattern (EF, CD, AB, 89), so a byte that was
// stored cannot be mistaken for one left alone.
constexpr uint8_t C = 0xCC;

TEST_P(PortWidthTest, ReadStoresExactlyTheWidthsBytes) {
  const WidthCase& c = GetParam();
  std::array<uint8_t, 8> destination;
  destination.fill(C);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(PortRead(kPort, destination.data(), c.Width), c.Result);
  EXPECT_EQ(destination, c.Destination);
  std::vector<sim::Access> expected;
  // The trace holds the value after the cut: width 2 gives 0xCDEF, which lands in the destination
  // as EF, CD. A refused width expects an empty trace.
  if (c.Result) expected.push_back({sim::AccessKind::PortRead, kPort, c.Width, 0x89ABCDEFull & sim::FloatingBus(c.Width)});
  EXPECT_EQ(board.Trace().Since(mark), expected);
}

TEST_P(PortWidthTest, WriteSendsTheLowBytesOfTheValue) {
  const WidthCase& c = GetParam();
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(PortWrite(kPort, 0x123401A5, c.Width), c.Result);
  std::vector<sim::Access> expected;
  // Width 2 sends 0x01A5, the low half of 0x123401A5.
  if (c.Result) expected.push_back({sim::AccessKind::PortWrite, kPort, c.Width, c.WrittenValue});
  EXPECT_EQ(board.Trace().Since(mark), expected);
}

void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << "width " << int(c.Width) << (c.Result == 1 ? "" : " refused");
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PortWidthTest,
    ::testing::Values(WidthCase{1, 1, {0xEF, C, C, C, C, C, C, C}, 0xA5},
                      WidthCase{2, 1, {0xEF, 0xCD, C, C, C, C, C, C}, 0x01A5},
                      WidthCase{4, 1, {0xEF, 0xCD, 0xAB, 0x89, C, C, C, C}, 0x123401A5},
                      WidthCase{0, 0, {C, C, C, C, C, C, C, C}, 0},
                      WidthCase{3, 0, {C, C, C, C, C, C, C, C}, 0},
                      WidthCase{8, 0, {C, C, C, C, C, C, C, C}, 0}),
    test::PrintedName());

TEST_F(PortTest, ByteFormsAreOneByteAccesses) {
  const size_t mark = board.Trace().Mark();
  // The read form returns the byte itself and has no room for a status, while the write form
  // returns the success flag 1.
  EXPECT_EQ(PortRead8(kPort), 0xEF);
  EXPECT_EQ(PortWrite8(kPort, 0x5A), 1u);
  const std::vector<sim::Access> expected = {sim::PortIn(kPort, 0xEF), sim::PortOut(kPort, 0x5A)};
  EXPECT_EQ(board.Trace().Since(mark), expected);
}

}  // namespace
