// Board files applied to a board: each section reaches the device it names,
// the rest of the default board stays, and what a file cannot say is refused
// with its line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "items/fan/sources.h"
#include "sim/acpi.h"
#include "sim/board_file.h"
#include "sim/chipset.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/gpio.h"
#include "sim/hpet.h"
#include "sim/hwm.h"
#include "sim/pcie.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"
#include "tests/library_fixture.h"

namespace {

// Looks the variable up by name and GUID together and returns a reference to the bytes the board
// itself holds, so a later Apply that rewrites or removes the variable can leave the reference
// stale. A missing variable throws instead of using ASSERT_NE, because gtest's fatal assertions
// only compile in functions that return void.
const std::vector<uint8_t>& VariableData(sim::Board& board, const std::u16string& name, const EFI_GUID& guid) {
  const sim::Variable* variable = board.Variables().Find(name, guid);
  if (!variable) throw std::runtime_error("variable missing");
  return variable->Data;
}

// gtest builds a new fixture for each test, so a test starts from its own default board and
// nothing an earlier file set carries over. Within one test, successive Apply calls work on the
// same board and add up.
class BoardFileTest : public ::testing::Test {
 protected:
  // The defaults go in before any text is applied, which is what lets the tests tell a value the
  // file set from one it left alone.
  BoardFileTest() { sim::ConfigureDefaultBoard(board); }
  // Parses the text directly, with no file on disk; the last argument is just the name that
  // messages put before the line number, as in "board.toml:2:". A BoardFileError passes through to
  // the test.
  void Apply(const std::string& text) { sim::ApplyBoardDescription(board, text, "board.toml"); }
  sim::Board board;
};

// Covers the notations a key or value may take, then reads back both what the file gave and
// neighbouring values it did not give.
TEST_F(BoardFileTest, SetsProcessorCmosAndMemoryAndKeepsTheRestOfTheDefaultBoard) {
  // Keys may be hexadecimal or decimal (0xCE, 194). The all-ones MSR value is quoted because a
  // TOML integer is a signed 64-bit number and cannot hold it. In [memory], a string gives its
  // characters, a number its little-endian bytes, and an array one byte per element.
  Apply(R"(
[cpu]
signature = 0x000A0655
[cpu.msr]
0xCE = 0x0000000010000000
194 = "0xFFFFFFFFFFFFFFFF"
[cmos]
0x48 = 0x2A
0x90 = 7
[memory]
0xE0000 = "RSD PTR "
0xE0010 = 0x1234
0xE0020 = [1, 2, 0xFF]
)");
  EXPECT_EQ(board.Cpu().Signature(), 0x000A0655u);
  EXPECT_EQ(board.Cpu().Brand().substr(0, 21), "Intel(R) Core(TM) i7-");  // not in the file: the default board's
  EXPECT_EQ(board.Cpu().Msr(0xCE), 0x10000000u);
  EXPECT_EQ(board.Cpu().Msr(194), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(board.Cmos().Byte(0x48), 0x2A);
  EXPECT_EQ(board.Cmos().Byte(0x90), 7);
  EXPECT_EQ(board.Cmos().Byte(0x49), 0x2D);  // not in the file: the default board's
  // Nine zeroed bytes: eight for the signature and one left as the terminator EXPECT_STREQ needs,
  // since Peek fills only the eight.
  char signature[9] = {};
  board.Memory().Peek(0xE0000, signature, 8);
  EXPECT_STREQ(signature, "RSD PTR ");
  uint8_t bytes[4];
  // 0x1234 is stored low byte first, so 0xE0010 holds 0x34 and 0xE0011 holds 0x12. The third byte
  // is read to show that the value did not spill beyond its two bytes.
  board.Memory().Peek(0xE0010, bytes, 3);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0x00);
  // Reads one byte more than the three-element array wrote; the fourth must still be 0.
  board.Memory().Peek(0xE0020, bytes, 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 0xFF, 0}));
  // Untouched sections stay as the default board has them.
  EXPECT_EQ(VariableData(board, u"Setup", sim::kSetupVariableGuid)[0x4F4], 1);
}

TEST_F(BoardFileTest, BrandShorterThan48IsPaddedWithNuls) {
  Apply("[cpu]\nbrand = \"Test CPU\"\n");
  // "Test CPU" is 8 characters, so 40 NULs fill the 48-byte brand. Both sides are std::string, so
  // the comparison covers the NULs as well; a C-string comparison would stop at the first one.
  EXPECT_EQ(board.Cpu().Brand(), std::string("Test CPU") + std::string(40, '\0'));
}

// The devices take what the file gives and keep every other register.
TEST_F(BoardFileTest, SetsTheWindowTheControllerAndTheSuperIoChip) {
  // One text sets up three devices at once. Each value is paired below with a neighbour the file
  // leaves out: another register, page, fan or logical device, so a write that lands in the wrong
  // bank is noticed.
  Apply(R"(
[hwm]
0x71 = 0x3C
[ec]
mode = "slow"
polls = 4
[ec.page0]
0x3D = 0x2A
[ec.page2]
0x3D = 0x41
[ec.fan.0x0B]
0x57 = 0x05
0x44 = 0x4D
[superio]
0x07 = 7
0x28 = 0xE5
[superio.ldn.7]
0x30 = 0x01
[superio.ldn.4]
0xF0 = 0x5A
)");
  const auto& window = board.Device<sim::HardwareMonitorWindow>();
  EXPECT_EQ(window.Register(0x71), 0x3C);
  EXPECT_EQ(window.Register(0x10), 0x23);  // the default board's 35 C

  auto& ec = board.Device<sim::EmbeddedController>();
  EXPECT_EQ(ec.Ram(0, 0x3D), 0x2A);
  EXPECT_EQ(ec.Ram(2, 0x3D), 0x41);
  // Page 1 has the same address as the two pages written, and must not pick up either value.
  EXPECT_EQ(ec.Ram(1, 0x3D), 0x00);
  EXPECT_EQ(ec.Ram(0, 0x3A), 0x32);  // the default board's chipset 50 C
  // Filling page 2 must not leave it selected: the driver would otherwise start on a page it never
  // chose.
  EXPECT_EQ(ec.Page(), 0);
  EXPECT_EQ(ec.FanRam(0x0B, 0x57), 0x05);
  EXPECT_EQ(ec.FanRam(0x0B, 0x44), 0x4D);
  EXPECT_EQ(ec.FanRam(0x0B, 0x58), 0xB6);  // the default board's 950 RPM
  EXPECT_EQ(ec.FanRam(0x0A, 0x57), 0x03);  // another fan's bank is the default board's
  // Slow by four status reads: a command byte shows IBF and bit 2 for four
  // reads, then is taken.
  ASSERT_EQ(ec.GetMode(), sim::EmbeddedController::Mode::Slow);
  // Port 0x66 is the command and status port. This write starts the slow behaviour, so the status
  // reads have to follow it directly.
  board.Ports().Write(0x66, 1, 0x80);
  std::vector<uint32_t> status;
  // Five reads, one more than polls = 4, so the last shows the busy bits gone. Each read uses up
  // one poll; an extra status read before this loop would shift the whole sequence.
  for (int i = 0; i < 5; ++i) status.push_back(board.Ports().Read(0x66, 1));
  EXPECT_EQ(status, (std::vector<uint32_t>{0x06, 0x06, 0x06, 0x06, 0x00}));

  const auto& chip = board.Device<sim::SuperIo>();
  // Register 0x07 holds the selected logical device, so giving it in [superio] shows up here as
  // the selection.
  EXPECT_EQ(chip.SelectedDevice(), 7);
  EXPECT_EQ(chip.Register(7, 0x28), 0xE5);
  EXPECT_EQ(chip.Register(4, 0x28), 0xE5);  // the chip's own, whatever the device
  EXPECT_EQ(chip.Register(7, 0x30), 0x01);
  EXPECT_EQ(chip.Register(4, 0xF0), 0x5A);
  // Register 0x30 was set for device 7 only, and 0xF0 for device 4 only; each must read 0 in the
  // other device, unlike 0x28 above.
  EXPECT_EQ(chip.Register(4, 0x30), 0x00);
  EXPECT_EQ(chip.Register(7, 0xF0), 0x00);
  // The file's registers arrive without leaving the chip in configuration mode, so the driver
  // still has to enter it by itself.
  EXPECT_FALSE(chip.InConfigMode());
}

// The banks take the file's registers, and the driver's CPU temperature
// source reads bank 0's register 0x75 as the file set it.
TEST_F(BoardFileTest, SuperIoBanksTakeTheirRegistersAndTheFanSourceReadsThem) {
  // A bank number may be decimal or hexadecimal in the section name. Registers 0x00 and 0xFF are
  // the two ends of a bank's range; 0x100 is refused in the SuperIoBankRegister case.
  Apply(R"(
[superio.hwm.0]
0x75 = 0x3C
[superio.hwm.0xB]
0x00 = 0x12
0xFF = 0x34
)");
  const auto& monitor = board.Device<sim::SioHardwareMonitor>();
  EXPECT_EQ(monitor.Register(0, 0x75), 0x3C);
  EXPECT_EQ(monitor.Register(0xB, 0x00), 0x12);
  EXPECT_EQ(monitor.Register(0xB, 0xFF), 0x34);
  EXPECT_EQ(monitor.Register(1, 0x75), 0x00);  // one bank's register, not every bank's
  // Set-up from a file must not show among the recorded writes, or a test that checks what the
  // driver wrote would count the file's values too.
  EXPECT_TRUE(monitor.Writes().empty());

  // ReadFanTemperatureSource takes no board argument, so this object has to exist before the call
  // and stay alive during it for the read to reach this test's board.
  test::LibraryOnBoard library(board);
  EcSequence ec;
  // The source returns the register's value unchanged: 0x3C, that is 60.
  EXPECT_EQ(ReadFanTemperatureSource(SourceCpu, ec), 0x3C);
}

// A [memory] address in a device's range is written through the device, as
// one write of the value's width, and the trace (the driver's accesses) does
// not show it.
TEST_F(BoardFileTest, MemoryInADevicesRangeSetsItsRegisters) {
  // The mark is taken just before Apply, so the check at the end covers only accesses that
  // applying the file would have added.
  const size_t mark = board.Trace().Mark();
  // The first two entries are a one-byte and a two-byte number, the third is an array, and the
  // last is ordinary RAM, to show that one [memory] section can mix devices and RAM.
  Apply(R"(
[memory]
0xFD020010 = 0x45
0xFD6E0600 = 0x4402
0xFD6E0700 = [1, 0x80]
0xE0000 = 0x12
)");
  // Byte takes the address in two parts: for 0xFD020010, bits 16 to 23 give 0x02 and the low 16
  // bits give 0x0010. In the same way 0xFD6E0600 becomes 0x6E and 0x0600.
  const auto& pads = board.Device<sim::GpioPads>();
  EXPECT_EQ(pads.Byte(0x02, 0x0010), 0x45);
  EXPECT_EQ(pads.Byte(0x02, 0x0011), 0x00);  // a byte is one byte
  // 0x4402 is two bytes wide: 0x02 goes to 0x0600 and 0x44 to 0x0601, while 0x0602 stays 0.
  EXPECT_EQ(pads.Byte(0x6E, 0x0600), 0x02);
  EXPECT_EQ(pads.Byte(0x6E, 0x0601), 0x44);
  EXPECT_EQ(pads.Byte(0x6E, 0x0602), 0x00);
  EXPECT_EQ(pads.Byte(0x6E, 0x0700), 0x01);
  EXPECT_EQ(pads.Byte(0x6E, 0x0701), 0x80);
  uint8_t ram = 0;
  board.Memory().Peek(0xE0000, &ram, 1);
  EXPECT_EQ(ram, 0x12);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// All the files go to one board in turn, so each mode also has to replace the one before it;
// "normal" comes last and must undo "slow".
TEST_F(BoardFileTest, EcModeNamesTheControllersBehaviour) {
  using Mode = sim::EmbeddedController::Mode;
  // "slow" carries a polls key because the mode is refused without one.
  const std::pair<const char*, Mode> kModes[] = {{"mode = \"absent\"", Mode::Absent},
                                                 {"mode = \"stuck\"", Mode::StuckBusy},
                                                 {"mode = \"slow\"\npolls = 2", Mode::Slow},
                                                 {"mode = \"normal\"", Mode::Normal}};
  for (const auto& [keys, mode] : kModes) {
    Apply(std::string("[ec]\n") + keys + "\n");
    // The streamed keys tell which entry of the table failed, as the loop has only this one
    // assertion.
    EXPECT_EQ(board.Device<sim::EmbeddedController>().GetMode(), mode) << keys;
  }
  // Pages alone leave the mode as it was.
  Apply("[ec]\nmode = \"absent\"\n");
  // This has to be a second file. In the same file as mode = "absent" a page key is refused, as
  // the AbsentDevice cases show; applied later, to a board whose controller is already absent, it
  // is accepted.
  Apply("[ec.page0]\n0x3D = 1\n");
  EXPECT_EQ(board.Device<sim::EmbeddedController>().GetMode(), Mode::Absent);
}

// A board without the device cannot take its section.
TEST(BoardFileOnABareBoard, RefusesTheSectionsOfDevicesItLacks) {
  const std::pair<const char*, const char*> kCases[] = {
      {"[hwm]\n0x71 = 1\n", "board.toml:1: [hwm]: this board has no hardware-monitor window"},
      {"[ec.page0]\n0x3D = 1\n", "board.toml:1: [ec]: this board has no embedded controller"},
      {"[superio]\n0x07 = 7\n", "board.toml:1: [superio]: this board has no Super I/O chip"},
      {"[superio.hwm.0]\n0x75 = 1\n",
       "board.toml:1: [superio.hwm]: this board has no Super I/O hardware-monitor banks"},
  };
  for (const auto& [text, message] : kCases) {
    // A new board for each case, deliberately without ConfigureDefaultBoard, which is what leaves
    // it without these devices.
    sim::Board bare;
    try {
      sim::ApplyBoardDescription(bare, text, "board.toml");
      // ADD_FAILURE records the failure and goes on, so one section wrongly accepted does not hide
      // the result of the others.
      ADD_FAILURE() << text << " accepted";
    } catch (const sim::BoardFileError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// A variable's section replaces all of its data instead of patching it. What the section leaves
// out is taken from the existing variable for the GUID, attributes and size, and is zero for the
// bytes.
TEST_F(BoardFileTest, VariableSectionDescribesTheWholeVariable) {
  // Four situations: bytes alone for an existing variable, attributes and size alone, removal, and
  // a new variable. The new one has to bring its GUID, since no existing variable can supply it.
  Apply(R"(
[variables.Setup]
bytes = { 0x4FA = 5, 0x100 = 0x5A }
[variables.CpuSetup]
attributes = 3
size = 0x20
[variables.PchSetup]
absent = true
[variables.Extra]
guid = "01234567-89ab-cdef-0011-223344556677"
bytes = { 3 = 9 }
)");
  // Setup keeps its GUID, attributes and size; the bytes the file does not
  // give are zero, so the default's 1 at 0x4F4 is gone.
  const sim::Variable* setup = board.Variables().Find(u"Setup", sim::kSetupVariableGuid);
  // A fatal assertion, because the pointer is dereferenced on the following lines.
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Attributes, sim::kSetupAttributes);
  ASSERT_EQ(setup->Data.size(), 0x1100u);
  // The whole 0x1100-byte content is compared, so any default byte that survived would be caught,
  // not only the one at 0x4F4.
  std::vector<uint8_t> expected(0x1100, 0);
  expected[0x4FA] = 5;
  expected[0x100] = 0x5A;
  EXPECT_EQ(setup->Data, expected);

  const sim::Variable* cpu = board.Variables().Find(u"CpuSetup", sim::kCpuSetupGuid);
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->Attributes, 3u);
  // A size without bytes gives that many zeros, here 0x20, or 32; nothing of the default content
  // is kept.
  EXPECT_EQ(cpu->Data, std::vector<uint8_t>(0x20, 0));

  EXPECT_EQ(board.Variables().Find(u"PchSetup", sim::kPchSetupGuid), nullptr);

  // The first three groups of the text become numbers, and the last two are taken byte by byte in
  // the order written: "0011-223344556677" gives 0x00, 0x11, 0x22 and so on to 0x77.
  const EFI_GUID extra = {0x01234567, 0x89ab, 0xcdef, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  const sim::Variable* created = board.Variables().Find(u"Extra", extra);
  ASSERT_NE(created, nullptr);
  // The file gives no attributes for this new variable, so it gets the same ones Setup has.
  EXPECT_EQ(created->Attributes, sim::kSetupAttributes);
  // Without a size, the highest offset decides: byte 3 is the last one given, so the data is 4
  // bytes long, with zeros below it.
  EXPECT_EQ(created->Data, (std::vector<uint8_t>{0, 0, 0, 9}));
  EXPECT_EQ(board.Variables().All().size(), 8u);  // 8 default, one removed, one added
}

// One refused file: the text to apply and a part of the message it must produce. The strings are
// literals, so the pointers stay valid however gtest copies the case.
struct BadBoard {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its instantiation.
  const char* Name;
  const char* Text;
  const char* Message;  // the whole message must contain this
};

// gtest finds this overload through the argument's namespace and prints the case's name; without
// it a failing case would be shown as the raw bytes of its three pointers.
void PrintTo(const BadBoard& c, std::ostream* os) { *os << c.Name; }

// Takes the default board and Apply from the fixture and the case from the parameter interface.
// The groups Cases, AbsentDevice, Escapes and KeyLine all run through the single test below.
class BadBoardFile : public BoardFileTest, public ::testing::WithParamInterface<BadBoard> {};

// The text must make Apply throw a BoardFileError. Any other exception type is not caught here and
// fails the test, so a parser's own exception cannot pass for a refusal.
TEST_P(BadBoardFile, IsRefusedWithTheLineAndWhatWasWrong) {
  try {
    Apply(GetParam().Text);
    FAIL() << "accepted";
  } catch (const sim::BoardFileError& e) {
    // A substring match lets a case leave out the tail of a long message, but a case that gives
    // "board.toml:N:" still pins the line.
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBoardFile,
    ::testing::Values(
        BadBoard{"NotToml", "[cpu]\nsignature = 0x1\nbrand = \"open\n", "board.toml:3:"},
        BadBoard{"UnknownSection", "\n[gpu]\nclock = 1\n", "board.toml:2: unknown section [gpu]"},
        BadBoard{"KeyAboveEverySection", "mode = \"slow\"\n[ec]\n",
                 "board.toml:1: unknown key 'mode' above every section (sections: [cpu],"},
        BadBoard{"UnknownKey", "[cpu]\nspeed = 4\n", "board.toml:2: unknown key 'speed' in [cpu]"},
        BadBoard{"MalformedKey", "[cmos]\n0x4G = 1\n", "board.toml:2: [cmos] index '0x4G' is not a number"},
        BadBoard{"KeyOutOfRange", "[cmos]\n0x100 = 1\n", "board.toml:2: [cmos] index 0x100 is out of range"},
        BadBoard{"ByteOutOfRange", "[cmos]\n0x48 = 0x100\n", "board.toml:2: [cmos] 0x48 = 0x100 is out of range"},
        BadBoard{"NegativeValue", "[cpu]\nsignature = -1\n", "board.toml:2: [cpu] signature = -1 is negative"},
        BadBoard{"NotANumber", "[cpu.msr]\n0xCE = true\n", "board.toml:2: [cpu.msr] 0xCE must be a number"},
        BadBoard{"BrandTooLong", "[cpu]\nbrand = \"0123456789012345678901234567890123456789012345678\"\n",
                 "board.toml:2: [cpu] brand is 49 characters long"},
        BadBoard{"MemoryNeitherRamNorDevice", "[memory]\n0xFEC00000 = 1\n",
                 "board.toml:2: [memory] 0xFEC00000 is neither RAM nor a device's registers on this board"},
        BadBoard{"MemoryWordPastTheDevice", "[memory]\n0xFED1599A = 0x12345678\n",
                 "board.toml:2: [memory] 0xFED1599A is neither RAM nor a device's registers"},
        BadBoard{"MemoryBytesPastRam", "[memory]\n0xFFFFE = [1, 2, 3]\n",
                 "board.toml:2: [memory] 0xFFFFE is neither RAM nor a device's registers"},
        BadBoard{"MemoryNoBytes", "[memory]\n0xE0000 = []\n", "board.toml:2: [memory] 0xE0000 writes nothing"},
        BadBoard{"MemoryEmptyString", "[memory]\n0xE0000 = \"\"\n", "board.toml:2: [memory] 0xE0000 writes nothing"},
        BadBoard{"NewVariableWithoutGuid", "[variables.Nope]\nsize = 4\n",
                 "board.toml:1: [variables.Nope]: a variable"},
        BadBoard{"BadGuid", "[variables.Setup]\nguid = \"ec87d643-eba4\"\n",
                 "board.toml:2: [variables.Setup] guid must"},
        BadBoard{"BytePastSize", "[variables.EXTFanCard]\nsize = 4\nbytes = { 4 = 1 }\n",
                 "board.toml:3: [variables.EXTFanCard]: byte 0x4 lies past the variable's size 0x4"},
        BadBoard{"ZeroSize", "[variables.Setup]\nsize = 0\n", "board.toml:2: [variables.Setup] size must not be 0"},
        BadBoard{"AbsentMissing", "[variables.Nope]\nabsent = true\n",
                 "[variables.Nope]: the board has no such variable"},
        BadBoard{"AbsentWithBytes", "[variables.Setup]\nabsent = true\nbytes = { 1 = 1 }\n",
                 "absent = true takes no other keys"},
        BadBoard{"EcMode", "[ec]\nmode = \"fast\"\n",
                 "board.toml:2: [ec] mode must be \"normal\", \"absent\", \"stuck\", \"slow\", \"never_ready\" or \"early_result\", not \"fast\""},
        BadBoard{"EcModeNotAString", "[ec]\nmode = 1\n", "board.toml:2: [ec] mode must be \"normal\""},
        BadBoard{"EcPollsWithoutSlow", "[ec]\nmode = \"normal\"\npolls = 3\n", "board.toml:3: [ec] polls needs"},
        BadBoard{"EcSlowWithoutPolls", "[ec]\nmode = \"slow\"\n", "board.toml:2: [ec] mode = \"slow\" needs polls = N"},
        BadBoard{"EcPageByte", "[ec.page1]\n0x3D = 300\n", "board.toml:2: [ec.page1] 0x3D = 0x12C is out of range"},
        BadBoard{"EcPageSelect", "[ec.page2]\n0xFF = 1\n",
                 "board.toml:2: [ec.page2] 0xFF: address 0xFF selects the page"},
        BadBoard{"EcFanRegisterInPage0", "[ec.page0]\n0x57 = 1\n",
                 "board.toml:2: [ec.page0] 0x57 is a fan's register (0x44-0x5A, one bank per fan code)"},
        BadBoard{"EcFanUnbankedRegister", "[ec.fan.0x0A]\n0x43 = 1\n",
                 "board.toml:2: [ec.fan.0x0A] 0x43 is not a fan's register"},
        BadBoard{"EcFanCode", "[ec.fan.0x100]\n0x57 = 1\n", "board.toml:1: [ec.fan] fan code 0x100 is out of range"},
        BadBoard{"MailboxMsr", "[cpu.msr]\n0x150 = 1\n",
                 "board.toml:2: [cpu.msr] 0x150 is the overclocking mailbox, which answers for itself"},
        BadBoard{"MailboxUnknownKey", "[cpu.mailbox]\nfast = true\n", "board.toml:2: unknown key 'fast' in [cpu.mailbox]"},
        BadBoard{"HpetCapabilities", "[memory]\n0xFED00004 = 0x05F5E100\n",
                 "board.toml:2: [memory] 0xFED00004: the HPET takes only its configuration (0x10) and main counter"},
        BadBoard{"HpetAbsentWithPeriod", "[hpet]\nabsent = true\nperiod = 1\n",
                 "[hpet] absent = true takes no other keys"},
        BadBoard{"HpetRunningNotABoolean", "[hpet]\nrunning = 0\n", "board.toml:2: [hpet] running must be true or false"},
        BadBoard{"AcpiFault", "[acpi]\nfault = \"late\"\n",
                 "board.toml:2: [acpi] fault must be \"none\", \"no_rsdp\", \"short_rsdt\", \"huge_rsdt\", "
                 "\"zero_entry\" or \"no_hpet_table\", not \"late\""},
        BadBoard{"PciNoFunction", "[memory]\n0xF8108000 = 1\n",
                 "board.toml:2: [memory] 0xF8108000: no PCI function answers at 1:1.0 on this board"},
        BadBoard{"PciPastTheFunction", "[memory]\n0xF8000FFE = 0x12345678\n",
                 "board.toml:2: [memory] 0xF8000FFE: the write runs past the function's 4 KiB configuration space"},
        BadBoard{"UsbMailboxThroughMemory", "[memory]\n0xF82000E0 = 2\n",
                 "board.toml:2: [memory] 0xF82000E0: 0xE0-0xFF of the USB controller is its mailbox"},
        BadBoard{"UsbLatencyWithoutSlow", "[usb]\nlatency = 3\n", "board.toml:2: [usb] latency needs mode = \"slow\""},
        BadBoard{"UsbSlowWithoutLatency", "[usb]\nmode = \"slow\"\n", "board.toml:2: [usb] mode = \"slow\" needs latency"},
        BadBoard{"UsbMode", "[usb]\nmode = \"busy\"\n", "board.toml:2: [usb] mode must be \"normal\""},
        BadBoard{"EcUnknownPage", "[ec.page3]\n0x3D = 1\n", "board.toml:1: unknown key 'page3' in [ec]"},
        BadBoard{"SuperIoBank", "[superio.hwm.0x10]\n0 = 1\n", "board.toml:1: [superio.hwm] bank 0x10 is out of range"},
        BadBoard{"SuperIoBankRegister", "\n[superio.hwm.1]\n0x100 = 1\n",
                 "board.toml:3: [superio.hwm.1] register 0x100 is out of range"},
        BadBoard{"SuperIoBankByte", "[superio.hwm.2]\n0x20 = 0x1FF\n",
                 "board.toml:2: [superio.hwm.2] 0x20 = 0x1FF is out of range"},
        BadBoard{"SuperIoDeviceRegisterAsChipRegister", "[superio]\n0x30 = 1\n",
                 "board.toml:2: [superio] 0x30 is a logical device's register"},
        BadBoard{"SuperIoChipRegisterInADevice", "[superio.ldn.7]\n0x30 = 1\n0x28 = 0xE5\n",
                 "board.toml:3: [superio.ldn.7] 0x28 is one of the chip's own registers"},
        BadBoard{"SuperIoDevice", "[superio.ldn.0x100]\n0x30 = 1\n",
                 "board.toml:1: [superio.ldn] logical device 0x100 is out of range"},
        // toml++ 3.3.0 meets undefined behaviour on this one (U+02B8 after a number).
        BadBoard{"NotAscii", "[cmos]\n0x48 = 1\xCA\xB8\n",
                 "board.toml:2: byte 0xCA is not ASCII (board files are plain ASCII text)"},
        BadBoard{"ByteOrderMark", "\xEF\xBB\xBF[cmos]\n0x48 = 1\n",
                 "board.toml:1: the file starts with a UTF-8 byte-order mark"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A key that would set up a device the same file declares absent reaches
// nothing the driver could see, and is refused at its own line, wherever
// the mode stands in the file.
INSTANTIATE_TEST_SUITE_P(
    AbsentDevice, BadBoardFile,
    ::testing::Values(
        BadBoard{"EcPage0", "[ec]\nmode = \"absent\"\n[ec.page0]\n0x3D = 1\n",
                 "board.toml:4: [ec.page0] 0x3D reaches no device: [ec] mode = \"absent\""},
        BadBoard{"EcPageBeforeTheMode", "[ec]\npage2 = { 0x10 = 1 }\nmode = \"absent\"\n",
                 "board.toml:2: [ec.page2] 0x10 reaches no device"},
        BadBoard{"EcFan", "[ec]\nmode = \"absent\"\n\n[ec.fan.0x0B]\n0x57 = 5\n",
                 "board.toml:5: [ec.fan.0x0B] 0x57 reaches no device"},
        BadBoard{"UsbWord", "[usb]\nmode = \"absent\"\nword = 0x00C8A011\n",
                 "board.toml:3: [usb] word reaches no device: [usb] mode = \"absent\" leaves no device below the port"},
        BadBoard{"UsbBus", "[usb]\nbus = 3\nmode = \"absent\"\n", "board.toml:2: [usb] bus reaches no device"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Board files are ASCII, and an escape cannot bring in what the bytes could
// not: the string or key that holds it is refused at its line.
INSTANTIATE_TEST_SUITE_P(
    Escapes, BadBoardFile,
    ::testing::Values(
        BadBoard{"MemoryString", "[memory]\n0xE0000 = \"caf\\u00e9\"\n",
                 "board.toml:2: a string's escape makes a character that is not ASCII"},
        BadBoard{"LongEscape", "[cpu]\nbrand = \"\\U0001F600\"\n",
                 "board.toml:2: a string's escape makes a character that is not ASCII"},
        BadBoard{"InAnArray", "[memory]\n0xE0000 = [1,\n\"\\u00e9\"]\n",
                 "board.toml:3: a string's escape makes a character that is not ASCII"},
        BadBoard{"VariableName", "[variables.\"Set\\u00fcp\"]\nsize = 1\n",
                 "board.toml:1: a key's escape makes a character that is not ASCII"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A refusal names the line of the key it is about, not its table's, also
// for a key inside an inline table.
INSTANTIATE_TEST_SUITE_P(
    KeyLine, BadBoardFile,
    ::testing::Values(
        BadBoard{"VariableBytePastTheGivenSize", "[variables.Setup]\nsize = 4\n\nbytes = { 1 = 2, 7 = 1 }\n",
                 "board.toml:4: [variables.Setup]: byte 0x7 lies past the variable's size 0x4"},
        BadBoard{"VariableBytePastTheBoardsSize", "[variables.EXTFanCard]\n\nbytes = { 0x400 = 1 }\n",
                 "board.toml:3: [variables.EXTFanCard]: byte 0x400 lies past the variable's size"},
        BadBoard{"VariableAbsentWithSize", "[variables.Setup]\nabsent = true\n\nsize = 3\n",
                 "board.toml:4: [variables.Setup]: absent = true takes no other keys but guid"},
        BadBoard{"VariableAbsentMissing", "[variables.Nope]\n\nabsent = true\n",
                 "board.toml:3: [variables.Nope]: the board has no such variable to remove"},
        BadBoard{"HpetAbsentWithAnotherKey", "[hpet]\nabsent = true\n\nperiod = 1\n",
                 "board.toml:4: [hpet] absent = true takes no other keys"},
        BadBoard{"InlineMailboxParameter", "[cpu]\nsignature = 1\n\nmailbox = { values = { 0x1G = 1 } }\n",
                 "board.toml:4: [cpu.mailbox] values parameter '0x1G' is not a number"},
        BadBoard{"InlineVariable", "[variables]\nCpuSetup = { size = 2 }\nSetup = { bytes = { x = 1 } }\n",
                 "board.toml:3: [variables.Setup] bytes offset 'x' is not a number"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An ASCII escape is text like any other.
TEST_F(BoardFileTest, AnAsciiEscapeIsTaken) {
  // The doubled backslashes leave the escapes for the TOML parser, which turns them into "A", a
  // tab and "B".
  Apply("[cpu]\nbrand = \"\\u0041\\tB\"\n");
  // The fourth character is the first NUL of the padding. The explicit length 4 keeps it in the
  // expected string, which would otherwise end at "B".
  EXPECT_EQ(board.Cpu().Brand().substr(0, 4), std::string("A\tB\0", 4));
}

// A board file is read only from a regular file (or a link to one); what
// else the path names is refused as a missing file is, and a file too large
// is refused with its own size, before any of it is read.
TEST(BoardFileOnDisk, OnlyARegularFileOfAtMost1MiBIsRead) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and the
  // directory's name can be taken from it only after the call.
  std::string pattern = (fs::temp_directory_path() / "board-file-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // A single long comment is valid TOML, so size is the only ground for refusing it: 1200007 bytes
  // against 1048576. The temporary stream closes at the end of the statement, so the content is on
  // disk before anything reads it.
  std::ofstream(dir / "large.toml") << std::string(1200007, '#');
  std::ofstream(dir / "board.toml") << "[cmos]\n0x48 = 0x2A\n";
  fs::create_symlink(dir / "board.toml", dir / "link.toml");
  // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
  // forever, so a reader that opened first and checked the type afterwards would hang here instead
  // of failing.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Each entry pairs a path with the text that must follow it in the message.
  const std::pair<fs::path, std::string> kRefused[] = {
      {dir / "missing.toml", ": cannot read the board file: No such file or directory"},
      {dir, ": cannot read the board file: a directory, not a regular file"},
      {dir / "fifo", ": cannot read the board file: a FIFO, not a regular file"},
      {dir / "large.toml", ": 1200007 bytes is too large for a board file (at most 1048576)"},
  };
  for (const auto& [path, message] : kRefused) {
    sim::Board board;
    sim::ConfigureDefaultBoard(board);
    try {
      sim::ApplyBoardFile(board, path.string());
      ADD_FAILURE() << path << " accepted";
    } catch (const sim::BoardFileError& e) {
      // The whole message is compared here, not a part of it. No line number follows the path,
      // since the refusal concerns the file and not its content.
      EXPECT_EQ(std::string(e.what()), path.string() + message);
    }
  }
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  // The link leads to a regular file, so it is followed, and the CMOS byte shows that the target's
  // content was applied.
  sim::ApplyBoardFile(board, (dir / "link.toml").string());
  EXPECT_EQ(board.Cmos().Byte(0x48), 0x2A);
  // The expectations above do not return from the test when they fail, so the directory is still
  // removed after a failed one. remove_all deletes the link itself and does not follow it.
  fs::remove_all(dir);
}

// A dotted key of many parts, in a header, before '=' or inside an inline
// table, is refused before toml++ (which takes each part by recursion) sees
// it; 64 parts still reach the parser, and values with dots are no keys.
TEST_F(BoardFileTest, AKeyOfTooManyPartsIsRefusedBeforeItIsParsed) {
  // Builds a key of n parts joined by n - 1 dots: parts(3) is "a.a.a".
  auto parts = [](int n) {
    std::string key = "a";
    for (int i = 1; i < n; ++i) key += ".a";
    return key;
  };
  const std::string deep[] = {"[" + parts(65) + "]\n", parts(65) + " = 1\n",
                              "[cmos]\n0x48 = 1\nx = { " + parts(1000) + " = 1 }\n",
                              "[ \"q\" . " + parts(200) + " ]\n"};
  for (const std::string& text : deep) {
    try {
      Apply(text);
      // Only the first 40 characters are printed, as the texts can run to some two thousand.
      ADD_FAILURE() << "accepted " << text.substr(0, 40);
    } catch (const sim::BoardFileError& e) {
      EXPECT_NE(std::string(e.what()).find("dotted parts (board files need at most 64)"), std::string::npos)
          << e.what();
    }
  }
  // 64 parts are refused as well, but for another reason: "unknown section [a]" can only come
  // after the text was parsed, which shows that the length check let it through.
  try {
    Apply("[" + parts(64) + "]\n[cpu]\nbrand = \"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x\"\n");
    ADD_FAILURE() << "accepted";
  } catch (const sim::BoardFileError& e) {
    EXPECT_NE(std::string(e.what()).find("board.toml:1: unknown section [a]"), std::string::npos) << e.what();
  }
  // 200 dots inside a quoted value are far more than a key may have, yet they must not be counted.
  EXPECT_NO_THROW(Apply("[memory]\n0xE0000 = \"" + std::string(200, '.') + "\"\n"));
}

// Each key that sets a device's register or fault mode, and what the device
// then shows: the register the driver reads, or the manner of its answers.
struct DeviceKey {
  // Used as the test's name suffix, under the same rules as BadBoard's Name.
  const char* Name;
  const char* Text;
  // Runs after Text has been applied, on the same board. It may write to ports, memory or MSRs as
  // the driver would, because the board is discarded with the test.
  std::function<void(sim::Board&)> Check;
};

void PrintTo(const DeviceKey& c, std::ostream* os) { *os << c.Name; }

// A separate suite from BadBoardFile: there a file must be refused, here it must be accepted and
// seen to work.
class BoardFileDeviceKey : public BoardFileTest, public ::testing::WithParamInterface<DeviceKey> {};

// Apply is not guarded, so a refused text throws and fails the test before Check runs.
TEST_P(BoardFileDeviceKey, ReachesTheDevice) {
  Apply(GetParam().Text);
  GetParam().Check(board);
}

// Configuration space gives each bus 1 MiB, so bus 2 starts at 0xF8000000 + 0x200000 = 0xF8200000,
// the address the PciIdentification case writes out in full.
constexpr uint64_t kUsbConfig = 0xF8000000 + (2 << 20);  // the controller on bus 2
// Offset 0xF0 in the HPET's registers, the main counter.
constexpr uint64_t kHpetCounter = 0xFED000F0;

// Two reads of the main counter with the clock enabled.
std::pair<uint64_t, uint64_t> CounterTwice(sim::Board& board) {
  // The enable bit is set first, so that a counter that does not move can be put down to the
  // file's settings and not to a clock that was never started.
  board.Memory().Write(0xFED00010, 8, sim::Hpet::kEnable);
  // The first value is read in its own statement, so the difference second - first spans exactly
  // one further read.
  const uint64_t first = board.Memory().Read(kHpetCounter, 8);
  return {first, board.Memory().Read(kHpetCounter, 8)};
}

// Copies memory into a string of fixed length, NULs included, so a blank area can be compared with
// a string of NULs.
std::string Bytes(sim::Board& board, uint64_t address, size_t count) {
  std::string bytes(count, '\0');
  board.Memory().Peek(address, bytes.data(), count);
  return bytes;
}

// The checks look from the driver's side where they can, through ports, memory and MSRs, and turn
// to the device object for what the driver cannot see, such as its record of writes or commands.
INSTANTIATE_TEST_SUITE_P(
    Keys, BoardFileDeviceKey,
    ::testing::Values(
        DeviceKey{"HostBridgeGraphicsControl", "[memory]\n0xF8000050 = 0x2\n",
                  [](sim::Board& b) {
                    // One byte, as the value is written: bit 1 set, the rest of the
                    // default board's 0x241 kept above it.
                    EXPECT_EQ(b.Memory().Read(0xF8000050, 4), 0x202u);
                    // The device's own register must agree with what the memory-mapped read shows:
                    // 0x241 with its low byte replaced by 0x02 is 0x202.
                    EXPECT_EQ(b.Device<sim::HostBridge>().Get32(sim::HostBridge::kGraphicsControl), 0x202u);
                  }},
        DeviceKey{"PciIdentification", "[memory]\n0xF8200000 = 0x12341A1B\n",
                  [](sim::Board& b) { EXPECT_EQ(b.Memory().Read(0xF8200000, 4), 0x12341A1Bu); }},
        DeviceKey{"ChipsetGraphicsRatio", "[memory]\n0xFED15998 = 0x19\n",
                  [](sim::Board& b) {
                    EXPECT_EQ(b.Memory().Read(0xFED15998, 1), 0x19u);
                    EXPECT_TRUE(b.Device<sim::GraphicsRatioRegisters>().Writes().empty()) << "set-up is no write";
                  }},
        DeviceKey{"MailboxBusyReads", "[cpu.mailbox]\nbusy_reads = 2\nvalues = { 1 = 25 }\n",
                  [](sim::Board& b) {
                    // Bit 63 is the run bit that starts the command, and bits 40 to 47 carry the
                    // parameter number, here 1.
                    b.Cpu().WriteMsr(0x150, 0x8000011000000000);  // read parameter 1's value
                    EXPECT_EQ(b.Cpu().ReadMsr(0x150) >> 63, 1u);
                    EXPECT_EQ(b.Cpu().ReadMsr(0x150) >> 63, 1u);
                    // busy_reads = 2 covers exactly the two reads above. The third returns the
                    // command's upper half without the run bit, and the low 32 bits hold 25, the
                    // value the file gave parameter 1.
                    EXPECT_EQ(b.Cpu().ReadMsr(0x150), 0x0000011000000000u | 25u) << "run bit clear, the value";
                  }},
        DeviceKey{"MailboxStuck", "[cpu.mailbox]\nstuck = true\ncapabilities = { 3 = 0x100 }\n",
                  [](sim::Board& b) {
                    b.Cpu().WriteMsr(0x150, 0x8000030100000000);
                    // A stuck mailbox can only be sampled, so 100 reads stand for "does not
                    // finish". The fatal assertion stops at the first read that shows the run bit
                    // clear.
                    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.Cpu().ReadMsr(0x150) >> 63, 1u);
                  }},
        DeviceKey{"EcNeverReady", "[ec]\nmode = \"never_ready\"\n",
                  [](sim::Board& b) {
                    b.Ports().Write(0x66, 1, 0x80);
                    // Completes a read request: command 0x80 went to port 0x66, and the address
                    // goes to data port 0x62. Only after both would a result be due.
                    b.Ports().Write(0x62, 1, 0x3D);
                    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.Ports().Read(0x66, 1) & 1, 0u) << "OBF set";
                  }},
        DeviceKey{"EcEarlyResult", "[ec]\nmode = \"early_result\"\npolls = 2\n",
                  [](sim::Board& b) {
                    b.Ports().Write(0x66, 1, 0x80);
                    b.Ports().Read(0x66, 1);
                    b.Ports().Write(0x62, 1, 0x3D);
                    std::vector<uint32_t> status;
                    for (int i = 0; i < 3; ++i) status.push_back(b.Ports().Read(0x66, 1));
                    // 0x05 is OBF (bit 0) with bit 2 still set, and 0x01 is OBF alone. The result
                    // bit shows from the first read after the address, while bit 2 lasts for two
                    // reads, as polls = 2 says.
                    EXPECT_EQ(status, (std::vector<uint32_t>{0x05, 0x05, 0x01}));
                  }},
        DeviceKey{"HpetPeriod", "[hpet]\nperiod = 100000000\nticks_per_access = 3\n",
                  [](sim::Board& b) {
                    // The period is the upper half of the capabilities register, at offset 4, in
                    // femtoseconds: 100000000 is 100 ns per tick. It can only be set through
                    // [hpet], as writing this address in [memory] is refused.
                    EXPECT_EQ(b.Memory().Read(0xFED00004, 4), 100000000u);
                    const auto [first, second] = CounterTwice(b);
                    // ticks_per_access = 3 moves the counter by 3 from one read to the next, so
                    // the difference does not depend on real time.
                    EXPECT_EQ(second - first, 3u);
                  }},
        DeviceKey{"HpetStopped", "[hpet]\nrunning = false\n",
                  [](sim::Board& b) {
                    // CounterTwice sets the enable bit, and the counter must stand still all the
                    // same.
                    const auto [first, second] = CounterTwice(b);
                    EXPECT_EQ(first, second);
                  }},
        DeviceKey{"HpetAbsent", "[hpet]\nabsent = true\n",
                  [](sim::Board& b) { EXPECT_EQ(b.Memory().Read(kHpetCounter, 8), ~0ull); }},
        DeviceKey{"AcpiNoRsdp", "[acpi]\nfault = \"no_rsdp\"\n",
                  [](sim::Board& b) { EXPECT_EQ(Bytes(b, 0xF05B0, 8), std::string(8, '\0')); }},
        DeviceKey{"AcpiNoHpetTable", "[acpi]\nfault = \"no_hpet_table\"\n",
                  [](sim::Board& b) {
                    // The root pointer is still in place, so this fault differs from "no_rsdp":
                    // the search for tables starts normally and only the HPET's is not listed.
                    EXPECT_EQ(Bytes(b, 0xF05B0, 8), "RSD PTR ");
                    // Offset 4 of an ACPI table is its length. The RSDT has a 36-byte header and 4
                    // bytes per entry, so 44 means two entries. By the same sum the next case's
                    // address, at offset 0x28, is the second entry.
                    EXPECT_EQ(b.Memory().Read(0x7FFE0004, 4), 36u + 8u) << "RSDT lists two tables";
                  }},
        DeviceKey{"AcpiZeroEntry", "[acpi]\nfault = \"zero_entry\"\n",
                  [](sim::Board& b) { EXPECT_EQ(b.Memory().Read(0x7FFE0028, 4), 0u); }},
        DeviceKey{"UsbWordAndBus", "[usb]\nbus = 3\nword = 0x00C8A011\n",
                  [](sim::Board& b) {
                    EXPECT_EQ(b.Device<sim::UsbController>().Register(0xF3D0), 0x00C8A011u);
                    // Bus 3 starts at 0xF8300000, and its first two bytes are the vendor ID.
                    EXPECT_EQ(b.Memory().Read(0xF8000000 + (3 << 20), 2), 0x1A1Bu);
                    // All ones is what an empty PCI slot reads. The controller has moved from bus
                    // 2 to bus 3 and does not answer on both.
                    EXPECT_EQ(b.Memory().Read(kUsbConfig, 2), 0xFFFFu);
                  }},
        DeviceKey{"UsbStuck", "[usb]\nmode = \"stuck\"\n",
                  [](sim::Board& b) { EXPECT_EQ(b.Memory().Read(kUsbConfig + 0xE0, 1) & 0x02, 0x02u); }},
        DeviceKey{"UsbSlow", "[usb]\nmode = \"slow\"\nlatency = 2\n",
                  [](sim::Board& b) {
                    // Setting bit 1 of the byte at 0xE0 starts a command, and the bit stays set
                    // until the controller has taken it.
                    b.Memory().Write(kUsbConfig + 0xE0, 1, 0x02);
                    std::vector<uint64_t> status;
                    // latency = 2 keeps the bit set for two reads and the third finds it clear.
                    // The mask leaves the other bits of the byte out of the comparison.
                    for (int i = 0; i < 3; ++i) status.push_back(b.Memory().Read(kUsbConfig + 0xE0, 1) & 0x02);
                    EXPECT_EQ(status, (std::vector<uint64_t>{2, 2, 0}));
                  }},
        DeviceKey{"UsbNeverAnswers", "[usb]\nmode = \"never_answers\"\n",
                  [](sim::Board& b) {
                    for (const uint32_t word : {0x10440u, 0u}) {  // a read of 0xF3D0, both phases
                      b.Memory().Write(kUsbConfig + 0xF8, 4, word);
                      b.Memory().Write(kUsbConfig + 0xFC, 4, 0xF3D0);
                      // The start bit is written last in each phase, once both words of the
                      // command are in place.
                      b.Memory().Write(kUsbConfig + 0xE0, 1, 0x02);
                    }
                    // The two phases together make one command, so the record holds one entry.
                    // Together with the next check this separates the mode from "stuck", where the
                    // start bit never clears.
                    EXPECT_EQ(b.Device<sim::UsbController>().Commands().size(), 1u) << "taken and run";
                    EXPECT_EQ(b.Memory().Read(kUsbConfig + 0xE0, 1), 0u) << "no result shows";
                  }},
        DeviceKey{"UsbAbsent", "[usb]\nmode = \"absent\"\n",
                  [](sim::Board& b) { EXPECT_EQ(b.Memory().Read(kUsbConfig, 2), 0xFFFFu); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
