// The embedded-controller handshake as the ports see it.
#include <gtest/gtest.h>

#include "hw/ec.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/ec.h"

namespace {

using sim::PortIn;
using sim::PortOut;

class EcTest : public ::testing::Test {
 protected:
  EcTest() : ec(sim::EmbeddedController::Install(board)) { SimAttachPlatform(board.PlatformOps()); }
  ~EcTest() override { SimAttachPlatform(nullptr); }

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
  EXPECT_EQ(board.Trace().Since(mark), expected);
}

TEST_F(EcTest, PageSelectReachesOtherPages) {
  ec.SetRam(2, 0x3D, 0x55);
  ec.SetRam(0, 0x3D, 0x11);
  EcWrite(0xFF, 2);
  EXPECT_EQ(EcRead(0x3D), 0x55);
  EcWrite(0xFF, 0);
  EXPECT_EQ(EcRead(0x3D), 0x11);
}

TEST_F(EcTest, AbsentControllerCostsEachReadOneBoundAndReadsFloatingBus) {
  ec.SetMode(sim::EmbeddedController::Mode::Absent);
  const uint64_t before = board.Ports().Reads() + board.Ports().Writes();
  EXPECT_EQ(EcRead(0x3D), 0xFF);
  EXPECT_EQ(board.Ports().Reads() + board.Ports().Writes() - before, EcPollLimit);
}

}  // namespace
