// The low-speed fan switches: pads, the bank's curve registers, the
// controller's threshold and mode, and the choice of curve by temperature.
#include <array>
#include <vector>

#include "hw/ec_map.h"
#include "hw/sio_hwm.h"
#include "hw/superio.h"
#include "items/fan/low_speed.h"
#include "items/fan/sources.h"
#include "tests/fan_fixture.h"

namespace {

using test::EcWriteOp;

constexpr ItemId kCpuSwitch = 0x040D001D;
constexpr ItemId kChassis1Switch = 0x040D007D;
constexpr ItemId kMultiSource = 0x040D002B;

// Offset is the pad's first byte, and PadByte adds the byte index to it.
struct PadAt {
  uint8_t Port;
  uint16_t Offset;
};
constexpr PadAt kCpuStatus = {0xAF, 0x538};
constexpr PadAt kCpuAux = {0xAE, 0x4A8};
constexpr PadAt kChassis1Status = {0xAE, 0x550};

// The order matches the curve bytes in a record. The last four entries are the ones preset to 0xFF
// before a cool curve is written.
constexpr std::array<uint8_t, 8> kCurveRegisters = {0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29, 0x2A};

class LowSpeedTest : public test::FanTest {
 protected:
  // Bytes 3 to 17 are filled with 0xA3 to 0xB1, all different, so a curve byte that lands in the
  // wrong register is noticed.
  static std::array<uint8_t, 18> Record(uint8_t mode, uint8_t sub, uint8_t threshold = 50) {
    std::array<uint8_t, 18> r = {mode, sub, threshold};
    for (uint8_t i = 3; i < 18; ++i) r[i] = static_cast<uint8_t>(0xA0 + i);
    return r;
  }

  // The record is copied in and the request points at that copy, so the returned Block must not be
  // read. A smaller size claims a short block while all 18 bytes are present.
  ItemRequest Apply(ItemId id, std::array<uint8_t, 18> record, uint32_t size = 18) {
    ItemRequest r = BlockRequest(record.data(), size);
    Item(id)->Set(r);
    return r;
  }

  uint8_t PadByte(PadAt pad, uint8_t byte) { return Pads().Byte(pad.Port, static_cast<uint16_t>(pad.Offset + byte)); }

  // The values written to each curve register of `bank`, in order.
  std::vector<std::pair<uint8_t, uint8_t>> CurveWrites(uint8_t bank) {
    // Bank selects are left out, so the result holds only the data writes, in the order they were
    // made.
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    for (const auto& w : Hwm().Writes())
      if (w.Bank == bank && w.Register != sim::SioHardwareMonitor::kBankSelect) writes.emplace_back(w.Register, w.Value);
    return writes;
  }
};

TEST_F(LowSpeedTest, CpuThresholdChoosesTheCurve) {
  struct Case {
    uint8_t Cpu;
    bool Hot;
  };
  // The threshold is 50 and the comparison is strict: 51 is hot, while 50 itself is cool. 0x90 is
  // 144 and must count as hot, though it would be negative as a signed byte.
  for (const Case c : {Case{51, true}, Case{50, false}, Case{0x90, true}}) {
    SCOPED_TRACE(int{c.Cpu});
    Hwm().SetRegister(0, HwmCpuTemperature, c.Cpu);
    // Three different values are planted in registers that Set zeroes before it writes the curve
    // and restores afterwards, so a mixed-up restore would show.
    Hwm().SetRegister(2, 0x03, 0x11);
    Hwm().SetRegister(2, 0x04, 0x22);
    Hwm().SetRegister(2, 0x66, 0x33);
    ClearLogs();
    const auto record = Record(LowSpeedAutomatic, 0);
    const ItemRequest r = Apply(kCpuSwitch, record);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.BlockSize, 18u);
    std::vector<std::pair<uint8_t, uint8_t>> expected = {{0x03, 0}, {0x04, 0}, {0x66, 0}};
    if (!c.Hot)
      for (uint8_t i = 4; i < 8; ++i) expected.emplace_back(kCurveRegisters[i], 0xFF);
    // The hot curve is record bytes 2 to 9 and the cool curve bytes 10 to 17. The hot one
    // therefore starts with the threshold byte itself, which is why register 0x21 reads 50 when
    // hot and record[10], 0xAA, when cool.
    for (uint8_t i = 0; i < 8; ++i) expected.emplace_back(kCurveRegisters[i], record[(c.Hot ? 2 : 10) + i]);
    expected.insert(expected.end(), {{0x03, 0x11}, {0x04, 0x22}, {0x66, 0x33}});
    EXPECT_EQ(CurveWrites(2), expected);
    EXPECT_EQ(Hwm().Register(2, 0x21), c.Hot ? 50 : record[10]);
    EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedThreshold), 50);
    EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), c.Hot ? 2 : 1);
    // Both pads carry the same level in bit 0 of their first byte: 1 for hot and 0 for cool.
    EXPECT_EQ(PadByte(kCpuStatus, 0) & 1, c.Hot ? 1 : 0);
    EXPECT_EQ(PadByte(kCpuAux, 0) & 1, c.Hot ? 1 : 0);
    EXPECT_EQ(PadByte(kCpuStatus, 1), 0x02);
    EXPECT_EQ(Hwm().Bank(), 2);
    EXPECT_FALSE(Sio().InConfigMode());
    // The mask limits the check to the unlock bit, whatever else the register holds.
    EXPECT_EQ(Sio().Register(SioFanSourceDevice, SioFanSourceControl) & SioFanSourceUnlock, SioFanSourceUnlock);
    EXPECT_EQ(Ec().Page(), 0);
  }
}

TEST_F(LowSpeedTest, FirstSetPreparesTheAuxPadOnce) {
  // Starting from 0x06, the low two bits change from 2 to 1 while bit 2 is kept, giving 0x05.
  Pads().SetByte(kCpuAux.Port, static_cast<uint16_t>(kCpuAux.Offset + 1), 0x06);
  ClearLogs();
  Apply(kCpuSwitch, Record(LowSpeedForced, 2));
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 0}, {0, 0x43, 0}, {0, 0x5A, 2}, {0, 0x5A, 0}}));
  EXPECT_EQ(Pads().Writes(), (std::vector<sim::GpioPads::Write>{{0xAE, 0x4A9, 0x05}}));
  ClearLogs();
  // The same record again skips both the pad write and the 2 at 0x5A. The driver remembers the
  // preparation, and since SetUp starts a new driver, each test begins unprepared. A sub value of
  // 2 drives neither pad.
  Apply(kCpuSwitch, Record(LowSpeedForced, 2));
  EXPECT_EQ(EcWrites(), (std::vector<EcWriteOp>{{0, 0xFF, 0}, {0, 0x43, 0}, {0, 0x5A, 0}}));
  EXPECT_TRUE(Pads().Writes().empty());
  EXPECT_TRUE(CurveWrites(2).empty());
}

TEST_F(LowSpeedTest, ForcedAndReleasedDriveThePadsInOrder) {
  // Mode 3 matches none of the named modes, so it uses up the one-time preparation without driving
  // a pad, and the logs below hold only the drive sequences.
  Apply(kCpuSwitch, Record(3, 0));  // prepares the pad
  ClearLogs();
  Apply(kCpuSwitch, Record(LowSpeedForced, 1));
  // Turning on drives the status pad before the auxiliary one, and turning off goes the other way
  // round. Within a pad, byte 1 is written before the level in byte 0.
  EXPECT_EQ(Pads().Writes(), (std::vector<sim::GpioPads::Write>{
                                 {0xAF, 0x539, 0x02}, {0xAF, 0x538, 0x01}, {0xAE, 0x4A9, 0x02}, {0xAE, 0x4A8, 0x01}}));
  ClearLogs();
  Apply(kCpuSwitch, Record(LowSpeedForced, 0));
  EXPECT_EQ(Pads().Writes(), (std::vector<sim::GpioPads::Write>{
                                 {0xAE, 0x4A9, 0x02}, {0xAE, 0x4A8, 0x00}, {0xAF, 0x539, 0x02}, {0xAF, 0x538, 0x00}}));
  ClearLogs();
  Apply(kCpuSwitch, Record(LowSpeedReleased, 0));
  // Releasing sets byte 1 of the auxiliary pad to 0x01 and leaves its level byte alone; the status
  // pad is still driven low.
  EXPECT_EQ(Pads().Writes(), (std::vector<sim::GpioPads::Write>{
                                 {0xAE, 0x4A9, 0x01}, {0xAF, 0x539, 0x02}, {0xAF, 0x538, 0x00}}));
  EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), 0);
  EXPECT_TRUE(CurveWrites(2).empty());
}

TEST_F(LowSpeedTest, UnknownModeOnlyDoesTheCommonSteps) {
  // The register starts at zero, so the unlock bit found below was set by this call.
  Sio().SetRegister(SioFanSourceDevice, SioFanSourceControl, 0x00);
  const ItemRequest r = Apply(kCpuSwitch, Record(3, 0));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), 2);
  EXPECT_EQ(Sio().Register(SioFanSourceDevice, SioFanSourceControl), SioFanSourceUnlock);
  EXPECT_EQ(Hwm().Bank(), 2);
}

TEST_F(LowSpeedTest, ChassisFanTakesTheHottestOfItsListedSources) {
  Ec().SetRam(0, 0x3A, 40);
  Ec().SetRam(0, 0x3D, 60);
  std::vector<uint32_t> list = {0x04070070, SourcePch, SourceTSensor, 0xFFFFFFFF};
  ItemRequest set = BlockRequest(list.data(), 16);
  Item(kMultiSource)->Set(set);
  // The listed sources read 40 and 60 degrees. The higher one exceeds 55, so the hot curve is used
  // and its first byte, 55, reaches bank 1. A threshold of 60 is met but not exceeded, which gives
  // the cool curve.
  Apply(kChassis1Switch, Record(LowSpeedAutomatic, 0, 55));
  EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), 2);
  EXPECT_EQ(Hwm().Register(1, 0x21), 55);
  Apply(kChassis1Switch, Record(LowSpeedAutomatic, 0, 60));
  EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), 1);
}

TEST_F(LowSpeedTest, ChassisFanWithoutAFollowedListTakesTheCoolCurve) {
  Ec().SetRam(0, 0x3A, 100);
  // The pass with no list has to come first, because a stored list stays in the driver. Four
  // sources are more than the choice of curve follows.
  for (uint32_t n : {0u, 4u}) {
    SCOPED_TRACE(n);
    if (n) {
      std::vector<uint32_t> list = {0x04070070, SourcePch, SourcePch, SourcePch, SourcePch, 0xFFFFFFFF};
      ItemRequest set = BlockRequest(list.data(), 24);
      Item(kMultiSource)->Set(set);
    }
    ClearLogs();
    // At a threshold of 0, the 100 degrees planted at 0x3A would choose the hot curve if it were
    // read. The log check confirms that the address is never touched.
    Apply(kChassis1Switch, Record(LowSpeedAutomatic, 0, 0));
    EXPECT_EQ(Ec().Ram(0, EcFanLowSpeedMode), 1);
    for (const auto& t : Ec().Log()) EXPECT_NE(t.Address, 0x3A);
    EXPECT_EQ(PadByte(kChassis1Status, 0) & 1, 0);
  }
}

// A record shorter than 18 bytes is never read.
TEST_F(LowSpeedTest, ShortBlockIsRefusedUntouched) {
  const size_t mark = board.Trace().Mark();
  const ItemRequest r = Apply(kCpuSwitch, Record(LowSpeedForced, 1), 17);
  EXPECT_EQ(r.Status, StatusFailed);
  // The refusal still reports the 18 bytes that a full record needs.
  EXPECT_EQ(r.BlockSize, 18u);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

TEST_F(LowSpeedTest, GetReportsTheStatusPadLevel) {
  struct Case {
    uint8_t Byte0, Byte1;
    uint32_t Value;
  };
  // Byte 1 at 0x01 leaves the preset 77 in Value. At 0x02 the answer depends on more than bit 0 of
  // byte 0: 0x01 reports 1, but 0x03 reports 0.
  for (const Case c : {Case{0x01, 0x01, 77}, Case{0x03, 0x02, 0}, Case{0x01, 0x02, 1}, Case{0x00, 0x00, 0}}) {
    Pads().SetByte(kCpuStatus.Port, kCpuStatus.Offset, c.Byte0);
    Pads().SetByte(kCpuStatus.Port, static_cast<uint16_t>(kCpuStatus.Offset + 1), c.Byte1);
    ItemRequest r = {};
    r.Value = 77;
    Item(kCpuSwitch)->Get(r);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, c.Value) << int{c.Byte0} << " " << int{c.Byte1};
  }
}

}  // namespace
