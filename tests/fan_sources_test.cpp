// The fan controllers' shared access: hardware-monitor banks, the
// source-select bracket, temperature sources read in whole degrees and the
// codes of each source.
#include <gtest/gtest.h>

#include "hw/ec.h"
#include "hw/sio_hwm.h"
#include "hw/superio.h"
#include "items/fan/sources.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/hwm.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"

namespace {

// Exercises the helpers that select monitor banks, access the source-select register, read a
// source's temperature and look up its codes. The fixture sets up a default simulated board and
// attaches its platform operations, so helpers that take no board argument act on that board.
// Tests seed device registers through the accessors, call a helper, then inspect the devices for
// the result and for side effects such as the bank, page or configuration mode left behind. The
// code lookups at the end need no board and run without the fixture.
class FanSourceTest : public ::testing::Test {
 protected:
  FanSourceTest() {
    sim::ConfigureDefaultBoard(board);
    SimAttachPlatform(board.PlatformOps());
  }
  // The body runs before the board member is destroyed, so the platform operations are detached
  // while their board still exists.
  ~FanSourceTest() override { SimAttachPlatform(nullptr); }

  sim::SioHardwareMonitor& Hwm() { return board.Device<sim::SioHardwareMonitor>(); }
  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }
  sim::SuperIo& Sio() { return board.Device<sim::SuperIo>(); }

  // Adds the 0 or 1 of each comparison, so logged transactions with other commands don't count.
  size_t EcWrites() const {
    size_t n = 0;
    for (const auto& t : board.Device<sim::EmbeddedController>().Log()) n += t.Command == EcCommandWrite;
    return n;
  }

  sim::Board board;
};

TEST_F(FanSourceTest, BankSelectKeepsTheHighNibbleAndTakesFourBankBits) {
  Hwm().SetBankSelect(0xA5);
  HwmSelectBank(3);
  EXPECT_EQ(Hwm().BankSelect(), 0xA3);
  // 0x1B is wider than a bank number: only its low nibble B is taken, and the kept A gives 0xAB.
  HwmSelectBank(0x1B);
  EXPECT_EQ(Hwm().BankSelect(), 0xAB);
  HwmWriteRegister(2, 0x21, 0x5C);
  uint8_t value = 0;
  HwmReadRegister(2, 0x21, value);
  EXPECT_EQ(value, 0x5C);
  // Looks at the register directly, since a write and a read that both used the wrong bank would
  // still agree with each other.
  EXPECT_EQ(Hwm().Register(2, 0x21), 0x5C);
  EXPECT_EQ(Hwm().Bank(), 2);
}

TEST_F(FanSourceTest, SourceSelectBracketLeavesConfigModeWithTheUnlockBitClear) {
  Sio().SetRegister(0, SioFanSourceControl, 0x3F);
  Hwm().SetRegister(1, HwmSourceSelect, 0xE4);
  EXPECT_EQ(HwmReadSourceSelect(1), 0xE4);
  HwmWriteSourceSelect(1, 0x5A);
  EXPECT_FALSE(Sio().InConfigMode());
  // Only bit 4 differs from the seed: 0x3F without 0x10 is 0x2F.
  EXPECT_EQ(Sio().Register(0, SioFanSourceControl), 0x2F);
  EXPECT_EQ(Hwm().Bank(), 1);
  EXPECT_EQ(Hwm().Register(1, HwmSourceSelect), 0x5A);
  // One entry for the read and one for the write: each call opens and closes its own bracket.
  EXPECT_EQ(Sio().Entries(), 2u);
}

struct ReadingCase {
  const char* Name;
  ItemId Source;
  // Selects the device to seed: controller RAM page 0 or 2, the monitor's window, or bank 0 of the
  // monitor.
  enum { Ec0, Ec2, Window, Bank0 } Where;
  uint8_t Address;
  uint8_t Byte;
  // The expected reading; 0 where the source treats the byte as invalid. 0x80 gives 0 for the
  // chipset, yet the CPU's 0x90 counts as 144.
  uint8_t Degrees;
};

// Each case seeds one byte where its source reads it.
const ReadingCase kReadings[] = {
    {"PchHighestValid", SourcePch, ReadingCase::Ec0, EcChipsetTemperature, 0x7F, 127},
    {"PchBit7Invalid", SourcePch, ReadingCase::Ec0, EcChipsetTemperature, 0x80, 0},
    {"TSensorD8Invalid", SourceTSensor, ReadingCase::Ec0, EcTSensorTemperature, 0xD8, 0},
    {"TSensor", SourceTSensor, ReadingCase::Ec0, EcTSensorTemperature, 0x2A, 42},
    {"Ext2", SourceExtSensor2, ReadingCase::Ec0, EcExtTemperature2, 0x33, 51},
    {"CpuRawByte", SourceCpu, ReadingCase::Bank0, HwmCpuTemperature, 0x90, 144},
    {"NumberedSourceReadsAsCpu", SourceNumberedBase + 3, ReadingCase::Bank0, HwmCpuTemperature, 0x37, 0x37},
    {"MarkerReadsAsCpu", MultiSourceMarker, ReadingCase::Bank0, HwmCpuTemperature, 0x38, 0x38},
    {"UnknownReadsAsCpu", 0x12345678, ReadingCase::Bank0, HwmCpuTemperature, 0x39, 0x39},
    {"MotherBoard", SourceMotherBoard, ReadingCase::Window, 0x20, 0x2D, 45},
    {"MotherBoardInvalid", SourceMotherBoard, ReadingCase::Window, 0x20, 0x80, 0},
    {"Gpu", SourceGpu, ReadingCase::Ec2, EcGpuTemperature, 0x41, 65},
    {"GpuInvalid", SourceGpu, ReadingCase::Ec2, EcGpuTemperature, 0xA5, 0},
};

TEST_F(FanSourceTest, ReadingsInWholeDegrees) {
  // The extension sensor case needs a prepared card, as an unprepared one reads 0.
  Ec().SetRam(0, EcExtCardControl, EcExtCardPrepared);
  for (const ReadingCase& c : kReadings) {
    SCOPED_TRACE(c.Name);
    switch (c.Where) {
      case ReadingCase::Ec0: Ec().SetRam(0, c.Address, c.Byte); break;
      case ReadingCase::Ec2: Ec().SetRam(2, c.Address, c.Byte); break;
      case ReadingCase::Window: board.Device<sim::HardwareMonitorWindow>().Set(c.Address, c.Byte); break;
      case ReadingCase::Bank0: Hwm().SetRegister(0, c.Address, c.Byte); break;
    }
    // Starts from bank 5, so a bank 0 reading is right only if the helper selects the bank itself.
    Hwm().SetBankSelect(0x05);
    EcSequence ec;
    EXPECT_EQ(ReadFanTemperatureSource(c.Source, ec), c.Degrees);
    EXPECT_TRUE(ec.Answered());
    // Holds for the GPU cases too, whose byte lies on page 2: the read has to return to page 0.
    EXPECT_EQ(Ec().Page(), 0);
    if (c.Where == ReadingCase::Bank0) {
      EXPECT_EQ(Hwm().Bank(), 0);
    }
  }
}

TEST_F(FanSourceTest, SetUpAWritesTheWholeSetUpByte) {
  Ec().SetRam(0, EcTemperatureSetup, 0x81);
  EcSequence ec;
  // The temperature is ignored; the call is made for the set-up writes that come with it.
  ReadFanTemperatureSource(SourcePch, ec);
  EXPECT_EQ(Ec().Ram(0, EcTemperatureSetup), EcTemperatureSetupAll);
  EXPECT_EQ(Ec().Ram(0, EcTemperatureSetupClear), 0);
}

TEST_F(FanSourceTest, ExtensionSensorOfAnUnpreparedCardReadsZeroAndWritesNothing) {
  Ec().SetRam(0, EcExtCardControl, 0x7F);
  // Drops whatever was logged before, so the counts below cover the read alone.
  Ec().ClearLog();
  EcSequence ec;
  EXPECT_EQ(ReadFanTemperatureSource(SourceExtSensor1, ec), 0);
  EXPECT_EQ(EcWrites(), 0u);
  // Must stop the test on failure, because the next line indexes the log. The single transaction
  // is the check of the card's control byte; the sensor itself is not read.
  ASSERT_EQ(Ec().Log().size(), 1u);
  EXPECT_EQ(Ec().Log()[0].Address, EcExtCardControl);
}

struct CodeCase {
  ItemId Source;
  TemperatureSource Codes;
  // In the rows below this is the source code plus 0x40, as 0x0B gives 0x4B, or 0 for sources that
  // have table codes but none here.
  uint8_t Code;
};

const CodeCase kCodes[] = {
    {SourceCpu, {0x0B, 0x1C, 0}, 0x4B},        {SourceMotherBoard, {0x0C, 0x01, 1}, 0x4C},
    {0x06030026, {0x0E, 0x1F, 1}, 0x4E},       {SourcePch, {0x0A, 0x1F, 1}, 0x4A},
    {SourceTSensor, {0x0D, 0x1F, 1}, 0x4D},    {SourceExtSensor1, {0x10, 0x1F, 1}, 0x50},
    {SourceExtSensor3, {0x12, 0x1F, 1}, 0x52}, {0x06030075, {0x13, 0x04, 1}, 0x53},
    {0x06030076, {0x14, 0x06, 1}, 0x54},       {SourceGpu, {0x32, 0x1F, 1}, 0x72},
    {0x060300F3, {0x03, 0x1F, 1}, 0},          {0x060300F9, {0x09, 0x1F, 1}, 0},
    {0x060300FA, {0x00, 0x01, 1}, 0},          {MultiSourceMarker, {0x00, 0x1F, 1}, 0},
    {0x0406002D, {0x00, 0x01, 1}, 0},
};

TEST(FanSourceCodes, EachSourceHasItsRow) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Source);
    const TemperatureSource s = FindTemperatureSource(c.Source);
    EXPECT_EQ(s.SourceCode, c.Codes.SourceCode);
    EXPECT_EQ(s.HwmSourceValue, c.Codes.HwmSourceValue);
    EXPECT_EQ(s.EcSourceFlag, c.Codes.EcSourceFlag);
    EXPECT_EQ(TemperatureSourceCode(c.Source), c.Code);
  }
}

}  // namespace
