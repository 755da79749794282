// Sensor readings through BoardItemProtocol: each code's registers, access
// order and conversion, the conversions' edge bytes, and an absent
// embedded controller.
#include <set>

#include "hw/ec.h"
#include "items/monitor/sensors.h"
#include "tests/monitor_fixture.h"

namespace {

using test::EcIn;
using test::EcOut;
using test::HwOp;
using test::MonitorTest;
using test::Window;

// NoCode marks a sensor that no protocol code reaches, so its reading goes through the item's own
// Get. The sweep below also uses this type as half of a set key.
enum class Op { Temperature, Voltage, FanSpeed, NoCode };

// Ops serves twice: Seed places the bytes of its reads before the reading, and PortTrace expands
// the same list into the expected trace. A changed byte therefore changes the input, the trace and
// usually Value together.
struct Reading {
  const char* Name;
  Op Operation;
  uint16_t Code;
  ItemId Id;
  // A read followed by a write to the same address is a read-modify-write. T_Sensor, for one,
  // finds 0x41 at 0x40 and writes back 0x7D, which is 0x41 with the bits of 0x3C set.
  std::vector<HwOp> Ops;  // every access of one reading, in order
  // Signed and wide, so that tenths of a degree below zero, millivolts and RPM share one column.
  // Tests cast it to uint32_t before comparing: -50 becomes 0xFFFFFFCE.
  int64_t Value;
};

// One reading per sensor, with bytes unlike the default board's so a sensor
// that read another's registers would show. Extension items find the card
// present and, at this first reading, prepare it.
const Reading kReadings[] = {
    {"CPU", Op::Temperature, 0x17F8, 0x06030012, {Window(0x71, 0x3C)}, 600},
    {"MotherBoard", Op::Temperature, 0x17FA, 0x06030014, {Window(0x10, 0xFB)}, -50},
    {"T_Sensor", Op::Temperature, 0x1830, 0x06030030,
     {EcOut(0xFF, 0), EcIn(0x40, 0x41), EcOut(0x40, 0x7D), EcOut(0x41, 0), EcIn(0x3D, 0x2A)}, 420},
    {"EXT_Sensor1", Op::Temperature, 0x192D, 0x06030032, {EcOut(0xFF, 0), EcOut(0x68, 0x07), EcIn(0x60, 0x1E)}, 300},
    {"EXT_Sensor2", Op::Temperature, 0x192F, 0x06030034, {EcOut(0xFF, 0), EcOut(0x68, 0x07), EcIn(0x61, 0xCE)}, -500},
    {"EXT_Sensor3", Op::Temperature, 0x1931, 0x06030036, {EcOut(0xFF, 0), EcOut(0x68, 0x07), EcIn(0x62, 0xD8)}, -3000},
    {"PCH", Op::NoCode, 0, 0x06030028,
     {EcOut(0xFF, 0), EcIn(0x40, 0x80), EcOut(0x40, 0xBC), EcOut(0x41, 0), EcIn(0x3A, 0x37)}, 550},
    {"CPU_fan", Op::FanSpeed, 0x17FC, 0x06040013, {Window(0x3C, 0x06), Window(0x3D, 0x40)}, 1600},
    {"Chassis_fan_1", Op::FanSpeed, 0x17FE, 0x06040073, {Window(0x3A, 0x04), Window(0x3B, 0xB0)}, 1200},
    {"Chassis_fan_2", Op::FanSpeed, 0x1800, 0x06040083, {Window(0x3E, 0x03), Window(0x3F, 0x84)}, 900},
    {"AIO_PUMP", Op::FanSpeed, 0x180A, 0x060400A3, {Window(0x42, 0x0B), Window(0x43, 0xB8)}, 3000},
    {"CPU_OPT", Op::FanSpeed, 0x1802, 0x06040023, {EcIn(0xBC, 0x05), EcIn(0xBD, 0x78)}, 1400},
    {"Extension_fan_1", Op::FanSpeed, 0x1804, 0x060400E2,
     {EcIn(0xD4, 0x10), EcOut(0xD4, 0x90), EcIn(0x89, 0x40), EcOut(0x89, 0x47), EcOut(0x43, 0x0A), EcIn(0x57, 0x03),
      EcIn(0x58, 0xE8)},
     1000},
    {"Extension_fan_2", Op::FanSpeed, 0x1806, 0x060400E3,
     {EcIn(0xD4, 0x00), EcOut(0xD4, 0x80), EcIn(0x89, 0x07), EcOut(0x89, 0x07), EcOut(0x43, 0x0B), EcIn(0x57, 0x04),
      EcIn(0x58, 0x4C)},
     1100},
    {"Extension_fan_3", Op::FanSpeed, 0x1808, 0x060400E4,
     {EcIn(0xD4, 0x80), EcOut(0xD4, 0x80), EcIn(0x89, 0x00), EcOut(0x89, 0x07), EcOut(0x43, 0x0C), EcIn(0x57, 0x00),
      EcIn(0x58, 0xA4)},
     0},
    {"CPU_Core_Voltage", Op::Voltage, 0x180C, 0x06020011, {Window(0x00, 0x50)}, 1280},
    {"Plus3V3", Op::Voltage, 0x180E, 0x06020063, {Window(0x03, 0xD0)}, 3328},
    {"Plus5V", Op::Voltage, 0x1810, 0x06020062, {Window(0x01, 0x7C)}, 4960},
    {"Plus12V", Op::Voltage, 0x1812, 0x06020061, {Window(0x04, 0x7D)}, 12000},
    {"PCH_Core_Voltage", Op::Voltage, 0x1814, 0x06020070, {Window(0x0C, 0x80)}, 1024},
    {"CPU_Graphics_Voltage", Op::Voltage, 0x1817, 0x06020072, {Window(0x0D, 0x00)}, 32},
    {"CPU_System_Agent_Voltage", Op::Voltage, 0x181A, 0x06020065, {Window(0x0B, 0x85)}, 1064},
    {"CPU_VCCIO_Voltage", Op::Voltage, 0x181D, 0x0602006D, {Window(0x0E, 0x7A)}, 976},
    {"DRAM_Voltage", Op::Voltage, 0x181F, 0x0602006E, {Window(0x0A, 0x55)}, 1360},
    {"CPU_Standby_Voltage", Op::Voltage, 0x1828, 0x06020071,
     {EcOut(0xFF, 0), EcIn(0x92, 0x01), EcIn(0x93, 0x40), EcOut(0xFF, 0)}, 1000},
};

void PrintTo(const Reading& r, std::ostream* os) { *os << r.Name; }

// NoCode falls through to 0 without calling the protocol, so a caller must filter it out or use
// the item, as ReadOnce does.
uint32_t Read(const BoardItemProtocol& protocol, Op op, uint16_t code) {
  switch (op) {
    case Op::Temperature:
      return protocol.GetTemperature(code);
    case Op::Voltage:
      return protocol.GetVoltage(code);
    case Op::FanSpeed:
      return protocol.GetFanSpeed(code);
    case Op::NoCode:
      break;
  }
  return 0;
}

class SensorReading : public MonitorTest, public ::testing::WithParamInterface<Reading> {
 protected:
  uint32_t ReadOnce(const Reading& r) {
    if (r.Operation != Op::NoCode) return Read(*protocol, r.Operation, r.Code);
    return Get(Item(r.Id)).Value;
  }
};

// The whole trace of one reading: exactly the accesses its class orders.
TEST_P(SensorReading, ReachesItsOwnRegistersAndConverts) {
  const Reading& r = GetParam();
  Seed(r.Ops);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // Without this, the first extension reading would fetch the presence variable after the mark,
  // and its firmware calls would break the comparison with a trace made of port accesses only.
  Get(Item(test::kIsExtFanCardExist));  // the card's presence, read once and cached
  const size_t mark = Mark();
  EXPECT_EQ(ReadOnce(r), static_cast<uint32_t>(r.Value));
  EXPECT_EQ(Since(mark), test::PortTrace(r.Ops));
}

// Get writes Status 1 and Value and leaves the caller's other fields alone.
TEST_P(SensorReading, GetWritesOnlyStatusAndValue) {
  const Reading& r = GetParam();
  Seed(r.Ops);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  int block = 0;
  // The starting Status and Value match no row's result, so a Get that skipped either would fail.
  // The other fields hold recognisable values, which must come back unchanged.
  ItemRequest request = {0x55, 0xAAAAAAAA, 0x3, 0x77, &block};
  Item(r.Id)->Get(request);
  EXPECT_EQ(request.Status, StatusOk);
  EXPECT_EQ(request.Value, static_cast<uint32_t>(r.Value));
  EXPECT_EQ(request.Flags, 0x3u);
  EXPECT_EQ(request.BlockSize, 0x77u);
  EXPECT_EQ(request.Block, &block);
}

TEST_P(SensorReading, SetIsUnsupportedAndTouchesNothing) {
  const Reading& r = GetParam();
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = Mark();
  // Both flags are passed so that a Set which stored or applied anything would show in the trace.
  // No seeding is needed, since no reading takes place.
  const ItemRequest request = Set(Item(r.Id), 5, StoreFlag | ApplyFlag);
  EXPECT_EQ(request.Status, StatusUnsupported);
  EXPECT_EQ(request.Value, 5u);
  EXPECT_TRUE(Since(mark).empty());
}

// Row names become test names, so each must be unique and hold only letters, digits and
// underscores; hence "Plus3V3".
INSTANTIATE_TEST_SUITE_P(EverySensor, SensorReading, ::testing::ValuesIn(kReadings),
                         [](const auto& info) { return std::string(info.param.Name); });

// Sweeping every code of the three operations: exactly the 24 codes above
// touch the hardware, each for its own item, and none reaches "PCH".
TEST_F(MonitorTest, ExactlyTheTwentyFourCodesReachASensorAndNoneReachesPch) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // The operation is part of the key, so a temperature code that also answered as a voltage would
  // appear as an extra entry.
  std::set<std::pair<Op, uint16_t>> expected;
  for (const Reading& r : kReadings)
    if (r.Operation != Op::NoCode) expected.insert({r.Operation, r.Code});
  // Guards the table itself: two rows with the same operation and code would collapse into one
  // entry and leave fewer than 24.
  ASSERT_EQ(expected.size(), 24u);
  std::set<std::pair<Op, uint16_t>> reached;
  Ec().ClearLog();
  // The code counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and never
  // end the loop.
  for (Op op : {Op::Temperature, Op::Voltage, Op::FanSpeed})
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      // A code counts as reached when its reading lengthens the trace. This relies on the
      // extension card being present, since an absent card's sensors leave no trace once the
      // presence is cached.
      const size_t mark = Mark();
      Read(*protocol, op, static_cast<uint16_t>(code));
      if (Mark() != mark) reached.insert({op, static_cast<uint16_t>(code)});
    }
  EXPECT_EQ(reached, expected);
  // The reached set shows only that a code touched something, not what. Address 0x3A is the byte
  // the PCH row reads, so the controller log is searched for it separately.
  for (const auto& t : Ec().Log()) EXPECT_NE(t.Address, 0x3A) << "a code read the chipset temperature";
}

// The fan count rule, in each place a count is read from.
TEST_F(MonitorTest, FanCountsBelow165ReadAsStopped) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  struct Count {
    uint8_t High, Low;
    uint32_t Rpm;
  };
  // 0x00A4 is 164 and reads as stopped, while 0x00A5 is 165 and is the first count reported.
  // 0x0100 has a zero low byte, so it shows that the threshold applies to the joined 16-bit count.
  // 0xFFFF is an ordinary count, not an error mark.
  const Count counts[] = {{0x00, 0xA4, 0}, {0x00, 0xA5, 165}, {0x00, 0x00, 0},
                          {0x01, 0x00, 256}, {0xFF, 0xFF, 65535}};
  for (const Count& c : counts) {
    Window().Set(0x3C, c.High);
    Window().Set(0x3D, c.Low);
    Ec().SetRam(0, 0xBC, c.High);
    Ec().SetRam(0, 0xBD, c.Low);
    // Extension fan 1 reads its count from bank 0x0A, so the bytes go there and not to the plain
    // page that CPU_OPT uses.
    Ec().SetFanRam(0x0A, 0x57, c.High);
    Ec().SetFanRam(0x0A, 0x58, c.Low);
    EXPECT_EQ(protocol->GetFanSpeed(0x17FC), c.Rpm) << "CPU fan " << int(c.High) << ":" << int(c.Low);
    EXPECT_EQ(protocol->GetFanSpeed(0x1802), c.Rpm) << "CPU_OPT " << int(c.High) << ":" << int(c.Low);
    EXPECT_EQ(protocol->GetFanSpeed(0x1804), c.Rpm) << "Extension fan 1 " << int(c.High) << ":" << int(c.Low);
  }
}

struct Decode {
  uint8_t Byte;
  int32_t Tenths;
};

// The window's temperature is a plain signed byte with no absent value;
// the controller's marks 0xD8 and everything below -50 C absent.
TEST_F(MonitorTest, TemperatureBytesDecode) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // 0xD8 is 216 - 256 = -40, so the window reports -400, whereas the controller table below
  // expects -3000 for the same byte.
  const Decode window[] = {{0x00, 0}, {0x7F, 1270}, {0x80, -1280}, {0xFF, -10}, {0xD8, -400}, {0xCD, -510}};
  for (const Decode& d : window) {
    Window().Set(0x71, d.Byte);
    EXPECT_EQ(static_cast<int32_t>(protocol->GetTemperature(0x17F8)), d.Tenths) << "CPU byte " << int(d.Byte);
  }
  // 0xD8 is a single gap, not a limit: its neighbours 0xD9 and 0xD7 still read -390 and -410. The
  // lower limit lies between 0xCE, which is -50 C and valid, and 0xCD, which is -51 C and absent.
  const Decode ec[] = {{0x00, 0},     {0x7F, 1270},  {0xFF, -10},   {0xD9, -390},  {0xD8, -3000},
                       {0xD7, -410},  {0xCE, -500},  {0xCD, -3000}, {0x80, -3000}};
  for (const Decode& d : ec) {
    // One byte goes to all three registers because T_Sensor, EXT_Sensor1 and PCH must decode it
    // alike.
    Ec().SetRam(0, 0x3D, d.Byte);
    Ec().SetRam(0, 0x60, d.Byte);
    Ec().SetRam(0, 0x3A, d.Byte);
    EXPECT_EQ(static_cast<int32_t>(protocol->GetTemperature(0x1830)), d.Tenths) << "T_Sensor " << int(d.Byte);
    EXPECT_EQ(static_cast<int32_t>(protocol->GetTemperature(0x192D)), d.Tenths) << "EXT_Sensor1 " << int(d.Byte);
    EXPECT_EQ(static_cast<int32_t>(Get(Item(0x06030028)).Value), d.Tenths) << "PCH " << int(d.Byte);
  }
}

// Only the graphics rail reads a raw 0 as two steps; the rest scale raw * 8
// by their divider, in 32 bits.
TEST_F(MonitorTest, VoltagesScaleByTheirDivider) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  struct Volt {
    uint16_t Code;
    uint8_t Register, Raw;
    uint32_t Millivolts;
  };
  // Graphics steps are 16 mV, so raw 0 gives 32 and reads higher than raw 1, which gives 16.
  // Elsewhere the factor shows at 0xFF: 255 * 8 = 2040 for 0x1814, times 5 is 10200 for 0x1810,
  // and times 12 is 24480 for 0x1812.
  const Volt volts[] = {
      {0x1817, 0x0D, 0x00, 32},  {0x1817, 0x0D, 0x01, 16},   {0x1817, 0x0D, 0x02, 32},
      {0x1817, 0x0D, 0xFF, 4080}, {0x180C, 0x00, 0x00, 0},   {0x181F, 0x0A, 0x00, 0},
      {0x180C, 0x00, 0xFF, 4080}, {0x1812, 0x04, 0xFF, 24480}, {0x1810, 0x01, 0xFF, 10200},
      {0x180E, 0x03, 0xFF, 4080}, {0x1814, 0x0C, 0xFF, 2040},  {0x1814, 0x0C, 0x01, 8},
  };
  for (const Volt& v : volts) {
    Window().Set(v.Register, v.Raw);
    EXPECT_EQ(protocol->GetVoltage(v.Code), v.Millivolts) << std::hex << v.Code << " raw " << int(v.Raw);
  }
}

// Ten bits of count, 3.128 mV each, truncated.
TEST_F(MonitorTest, StandbyVoltageUsesTenBitsOfItsCount) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  struct Standby {
    uint8_t High, Low;
    uint32_t Millivolts;
  };
  // Only the low two bits of High count. 0xFF, 0xFF is 1023 steps, 3199.9 mV, cut to 3199; 0x04,
  // 0x00 drops its only set bit and gives 0; 0x01, 0x00 is 256 steps, 800.8 mV, cut to 800.
  const Standby cases[] = {{0xFF, 0xFF, 3199}, {0x04, 0x00, 0}, {0x01, 0x00, 800},
                           {0xFC, 0x01, 3},    {0x03, 0xFF, 3199}, {0x00, 0x00, 0}};
  for (const Standby& c : cases) {
    Ec().SetRam(0, 0x92, c.High);
    Ec().SetRam(0, 0x93, c.Low);
    EXPECT_EQ(protocol->GetVoltage(0x1828), c.Millivolts) << int(c.High) << ":" << int(c.Low);
  }
}

// A board whose controller does not answer: each reading costs at most one
// poll bound per controller transaction, and the window's sensors read as
// before, with the same accesses.
TEST_F(MonitorTest, AbsentControllerBoundsEveryReadingAndSparesTheWindow) {
  Ec().SetMode(sim::EmbeddedController::Mode::Absent);
  // Rows share controller addresses such as 0xD4, so the last one seeded wins there. That does not
  // matter, because only window values are compared below and no two rows share a window register.
  for (const Reading& r : kReadings) Seed(r.Ops);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (const Reading& r : kReadings) {
    if (r.Operation == Op::NoCode) continue;
    size_t windowReads = 0, ecTransactions = 0;
    for (const HwOp& op : r.Ops) (op.Kind == HwOp::Window ? windowReads : ecTransactions)++;
    const size_t mark = Mark();
    const uint32_t value = Read(*protocol, r.Operation, r.Code);
    const std::vector<sim::Access> trace = Since(mark);
    size_t portAccesses = 0;
    // Only port accesses count toward the bound. The trace can also hold firmware calls, such as
    // the read of the card's presence variable at the first extension reading.
    for (const sim::Access& a : trace)
      if (a.Kind == sim::AccessKind::PortRead || a.Kind == sim::AccessKind::PortWrite) ++portAccesses;
    // A window read costs one access and each controller operation at most EcPollLimit, so
    // CPU_OPT, with two controller reads, may take up to 2 * EcPollLimit.
    EXPECT_LE(portAccesses, windowReads + ecTransactions * EcPollLimit) << r.Name;
    // Values and exact traces are checked for window sensors only; for controller sensors this
    // test fixes just the cost.
    if (ecTransactions == 0) {
      EXPECT_EQ(value, static_cast<uint32_t>(r.Value)) << r.Name;
      EXPECT_EQ(trace, test::PortTrace(r.Ops)) << r.Name;
    }
  }
}

}  // namespace
