// The Super I/O configuration sequences as the chip's ports see them, and the
// simulated chip's configuration mode.
#include <gtest/gtest.h>

#include "hw/port.h"
#include "hw/superio.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/superio.h"
#include "tests/test_names.h"

namespace {

using sim::PortIn;
using sim::PortOut;

class SuperIoTest : public ::testing::Test {
 protected:
  SuperIoTest() : chip(sim::SuperIo::Install(board)) { SimAttachPlatform(board.PlatformOps()); }
  ~SuperIoTest() override { SimAttachPlatform(nullptr); }

  sim::Board board;
  sim::SuperIo& chip;
};

struct SetBitsCase {
  uint8_t Device;
  uint8_t Register;
  uint8_t Mask;
  uint8_t Before;
  uint8_t After;
};

// SioSetBits and SioClearBits: one bracket each, the register named once for
// its read and its write-back.
class SioBitsTest : public SuperIoTest, public ::testing::WithParamInterface<SetBitsCase> {
 protected:
  void ExpectOneBracket(void (*update)(uint8_t device, uint8_t reg, uint8_t mask)) {
    const SetBitsCase& c = GetParam();
    chip.SetRegister(c.Device, c.Register, c.Before);
    const size_t mark = board.Trace().Mark();
    update(c.Device, c.Register, c.Mask);
    const std::vector<sim::Access> expected = {
        PortOut(0x2E, 0x87),     PortOut(0x2E, 0x87),                          // enter
        PortOut(0x2E, 0x07),     PortOut(0x2F, c.Device),                      // select the device
        PortOut(0x2E, c.Register), PortIn(0x2F, c.Before), PortOut(0x2F, c.After),  // named once
        PortOut(0x2E, 0xAA),                                                   // leave
    };
    EXPECT_EQ(board.Trace().Since(mark), expected);
    EXPECT_EQ(chip.Register(c.Device, c.Register), c.After);
    EXPECT_FALSE(chip.InConfigMode());
  }
};

class SioSetBitsTest : public SioBitsTest {};

TEST_P(SioSetBitsTest, OrsTheMaskInOneConfigurationBracket) { ExpectOneBracket(SioSetBits); }

void PrintTo(const SetBitsCase& c, std::ostream* os) {
  *os << std::hex << "device 0x" << int(c.Device) << " register 0x" << int(c.Register) << " over 0x"
      << int(c.Before);
}

INSTANTIATE_TEST_SUITE_P(Registers, SioSetBitsTest,
                         ::testing::Values(SetBitsCase{7, 0x28, 0x10, 0xE5, 0xF5},  // the fan-source unlock
                                           SetBitsCase{7, 0x28, 0x10, 0xF5, 0xF5},  // already set: written back
                                           SetBitsCase{0x0B, 0xF0, 0x81, 0x00, 0x81},
                                           SetBitsCase{0x0B, 0xF0, 0x00, 0x3C, 0x3C}),
                         test::PrintedName());

// The same bracket clearing the mask; the low-speed fan switch locks the fan
// sources with it.
class SioClearBitsTest : public SioBitsTest {};

TEST_P(SioClearBitsTest, ClearsTheMaskInOneConfigurationBracket) { ExpectOneBracket(SioClearBits); }

INSTANTIATE_TEST_SUITE_P(Registers, SioClearBitsTest,
                         ::testing::Values(SetBitsCase{7, 0x28, 0x10, 0xF5, 0xE5},  // the fan-source lock
                                           SetBitsCase{7, 0x28, 0x10, 0xE5, 0xE5},  // already clear: written back
                                           SetBitsCase{0x0B, 0xF0, 0x81, 0xFF, 0x7E}));

TEST_F(SuperIoTest, SetBitsReachesOnlyTheSelectedDevicesRegister) {
  chip.SetRegister(0x0A, 0xE0, 0x01);
  chip.SetRegister(0x0B, 0xE0, 0x02);
  SioSetBits(0x0B, 0xE0, 0x40);
  EXPECT_EQ(chip.Register(0x0A, 0xE0), 0x01);
  EXPECT_EQ(chip.Register(0x0B, 0xE0), 0x42);
  const std::vector<sim::SuperIo::ConfigWrite> writes = {{0, 0x07, 0x0B}, {0x0B, 0xE0, 0x42}};
  EXPECT_EQ(chip.Writes(), writes);
}

TEST_F(SuperIoTest, HelpersNameEachRegisterThenMoveItsValue) {
  chip.SetRegister(7, 0xF1, 0x3A);
  const size_t mark = board.Trace().Mark();
  {
    SioConfigMode config;
    SioSelectDevice(7);
    EXPECT_EQ(SioRead(0xF1), 0x3A);
    SioWrite(0xF1, 0x3B);
  }
  const std::vector<sim::Access> expected = {
      PortOut(0x2E, 0x87), PortOut(0x2E, 0x87), PortOut(0x2E, 0x07), PortOut(0x2F, 0x07),
      PortOut(0x2E, 0xF1), PortIn(0x2F, 0x3A),  PortOut(0x2E, 0xF1), PortOut(0x2F, 0x3B),
      PortOut(0x2E, 0xAA),
  };
  EXPECT_EQ(board.Trace().Since(mark), expected);
  EXPECT_EQ(chip.Register(7, 0xF1), 0x3B);
  EXPECT_FALSE(chip.InConfigMode());
}

// The simulated chip answers only inside configuration mode, enters only on
// two enter keys in a row, and takes a second enter inside the mode in stride.
TEST_F(SuperIoTest, ChipAnswersOnlyInConfigurationMode) {
  chip.SetRegister(0, 0x28, 0x11);
  SioWrite(0x28, 0x55);  // outside configuration mode: ignored
  EXPECT_EQ(SioRead(0x28), 0xFF);
  PortWrite8(SioIndexPort, SioEnterKey);
  PortWrite8(SioIndexPort, 0x28);
  PortWrite8(SioIndexPort, SioEnterKey);
  EXPECT_FALSE(chip.InConfigMode()) << "the keys must follow each other";
  PortWrite8(SioIndexPort, SioEnterKey);
  EXPECT_TRUE(chip.InConfigMode());
  SioEnterConfig();  // again, already inside
  EXPECT_TRUE(chip.InConfigMode());
  EXPECT_EQ(SioRead(0x28), 0x11);
  SioWrite(0x28, 0x55);
  SioExitConfig();
  EXPECT_FALSE(chip.InConfigMode());
  EXPECT_EQ(chip.Register(0, 0x28), 0x55);
  EXPECT_EQ(chip.Entries(), 1u);
  const std::vector<sim::SuperIo::ConfigWrite> writes = {{0, 0x28, 0x55}};
  EXPECT_EQ(chip.Writes(), writes);
}

TEST_F(SuperIoTest, GlobalRegistersAreSharedByEveryDevice) {
  chip.SetRegister(7, 0x28, 0x10);
  EXPECT_EQ(chip.Register(0x0B, 0x28), 0x10);
  chip.SetRegister(7, 0x30, 0x01);
  EXPECT_EQ(chip.Register(0x0B, 0x30), 0x00);
}

}  // namespace
