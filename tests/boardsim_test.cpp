// Board files applied to a board, and the boardsim tool run as a user runs
// it: its tables, its JSON document of answers and changes, and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "core/catalogue.h"
#include "core/storage.h"
#include "hw/ec.h"
#include "items/fan/sources.h"
#include "sim/board_file.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/gpio.h"
#include "sim/hwm.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"
#include "tests/library_fixture.h"

namespace outer::inner {
struct Spelled {};
template <int N, class T>
struct Shaped {};
}  // namespace outer::inner

namespace {

struct Hidden {};

// The catalogue table's class names come from the compiler's own spelling,
// which g++ and clang++ write differently.
TEST(ItemClassName, IsTheClassWithoutItsNamespaces) {
  EXPECT_STREQ(ClassNameOf<Hidden>.Text, "Hidden");
  EXPECT_STREQ(ClassNameOf<outer::inner::Spelled>.Text, "Spelled");
  using Shaped = outer::inner::Shaped<3, outer::inner::Spelled>;
  EXPECT_STREQ(ClassNameOf<Shaped>.Text, "Shaped<3, outer::inner::Spelled>");
  EXPECT_STREQ(ClassOf<VariableItem>.Name, "VariableItem");
}

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<uint8_t>& VariableData(sim::Board& board, const std::u16string& name, const EFI_GUID& guid) {
  const sim::Variable* variable = board.Variables().Find(name, guid);
  if (!variable) throw std::runtime_error("variable missing");
  return variable->Data;
}

class BoardFileTest : public ::testing::Test {
 protected:
  BoardFileTest() { sim::ConfigureDefaultBoard(board); }
  void Apply(const std::string& text) { sim::ApplyBoardDescription(board, text, "board.toml"); }
  sim::Board board;
};

TEST_F(BoardFileTest, SetsProcessorCmosAndMemoryAndKeepsTheRestOfTheDefaultBoard) {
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
  char signature[9] = {};
  board.Memory().Peek(0xE0000, signature, 8);
  EXPECT_STREQ(signature, "RSD PTR ");
  uint8_t bytes[4];
  board.Memory().Peek(0xE0010, bytes, 3);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0x00);
  board.Memory().Peek(0xE0020, bytes, 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 0xFF, 0}));
  // Untouched sections stay as the default board has them.
  EXPECT_EQ(VariableData(board, u"Setup", sim::kSetupVariableGuid)[0x4F4], 1);
}

TEST_F(BoardFileTest, BrandShorterThan48IsPaddedWithNuls) {
  Apply("[cpu]\nbrand = \"Test CPU\"\n");
  EXPECT_EQ(board.Cpu().Brand(), std::string("Test CPU") + std::string(40, '\0'));
}

// The devices take what the file gives and keep every other register.
TEST_F(BoardFileTest, SetsTheWindowTheControllerAndTheSuperIoChip) {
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
  EXPECT_EQ(ec.Ram(1, 0x3D), 0x00);
  EXPECT_EQ(ec.Ram(0, 0x3A), 0x32);  // the default board's chipset 50 C
  EXPECT_EQ(ec.Page(), 0);
  EXPECT_EQ(ec.FanRam(0x0B, 0x57), 0x05);
  EXPECT_EQ(ec.FanRam(0x0B, 0x44), 0x4D);
  EXPECT_EQ(ec.FanRam(0x0B, 0x58), 0xB6);  // the default board's 950 RPM
  EXPECT_EQ(ec.FanRam(0x0A, 0x57), 0x03);  // another fan's bank is the default board's
  // Slow by four status reads: a command byte shows IBF and bit 2 for four
  // reads, then is taken.
  ASSERT_EQ(ec.GetMode(), sim::EmbeddedController::Mode::Slow);
  board.Ports().Write(0x66, 1, 0x80);
  std::vector<uint32_t> status;
  for (int i = 0; i < 5; ++i) status.push_back(board.Ports().Read(0x66, 1));
  EXPECT_EQ(status, (std::vector<uint32_t>{0x06, 0x06, 0x06, 0x06, 0x00}));

  const auto& chip = board.Device<sim::SuperIo>();
  EXPECT_EQ(chip.SelectedDevice(), 7);
  EXPECT_EQ(chip.Register(7, 0x28), 0xE5);
  EXPECT_EQ(chip.Register(4, 0x28), 0xE5);  // the chip's own, whatever the device
  EXPECT_EQ(chip.Register(7, 0x30), 0x01);
  EXPECT_EQ(chip.Register(4, 0xF0), 0x5A);
  EXPECT_EQ(chip.Register(4, 0x30), 0x00);
  EXPECT_EQ(chip.Register(7, 0xF0), 0x00);
  EXPECT_FALSE(chip.InConfigMode());
}

// The banks take the file's registers, and the driver's CPU temperature
// source reads bank 0's register 0x75 as the file set it.
TEST_F(BoardFileTest, SuperIoBanksTakeTheirRegistersAndTheFanSourceReadsThem) {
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
  EXPECT_TRUE(monitor.Writes().empty());

  test::LibraryOnBoard library(board);
  EXPECT_EQ(ReadFanTemperatureSource(SourceCpu), 0x3C);
}

// A [memory] address in a device's range is written through the device, as
// one write of the value's width, and the trace (the driver's accesses) does
// not show it.
TEST_F(BoardFileTest, MemoryInADevicesRangeSetsItsRegisters) {
  const size_t mark = board.Trace().Mark();
  Apply(R"(
[memory]
0xFD020010 = 0x45
0xFD6E0600 = 0x4402
0xFD6E0700 = [1, 0x80]
0xE0000 = 0x12
)");
  const auto& pads = board.Device<sim::GpioPads>();
  EXPECT_EQ(pads.Byte(0x02, 0x0010), 0x45);
  EXPECT_EQ(pads.Byte(0x02, 0x0011), 0x00);  // a byte is one byte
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

TEST_F(BoardFileTest, EcModeNamesTheControllersBehaviour) {
  using Mode = sim::EmbeddedController::Mode;
  const std::pair<const char*, Mode> kModes[] = {{"mode = \"absent\"", Mode::Absent},
                                                 {"mode = \"stuck\"", Mode::StuckBusy},
                                                 {"mode = \"slow\"\npolls = 2", Mode::Slow},
                                                 {"mode = \"normal\"", Mode::Normal}};
  for (const auto& [keys, mode] : kModes) {
    Apply(std::string("[ec]\n") + keys + "\n");
    EXPECT_EQ(board.Device<sim::EmbeddedController>().GetMode(), mode) << keys;
  }
  // Pages alone leave the mode as it was.
  Apply("[ec]\nmode = \"absent\"\n");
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
    sim::Board bare;
    try {
      sim::ApplyBoardDescription(bare, text, "board.toml");
      ADD_FAILURE() << text << " accepted";
    } catch (const sim::BoardFileError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(BoardFileTest, VariableSectionDescribesTheWholeVariable) {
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
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Attributes, sim::kSetupAttributes);
  ASSERT_EQ(setup->Data.size(), 0x1100u);
  std::vector<uint8_t> expected(0x1100, 0);
  expected[0x4FA] = 5;
  expected[0x100] = 0x5A;
  EXPECT_EQ(setup->Data, expected);

  const sim::Variable* cpu = board.Variables().Find(u"CpuSetup", sim::kCpuSetupGuid);
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->Attributes, 3u);
  EXPECT_EQ(cpu->Data, std::vector<uint8_t>(0x20, 0));

  EXPECT_EQ(board.Variables().Find(u"PchSetup", sim::kPchSetupGuid), nullptr);

  const EFI_GUID extra = {0x01234567, 0x89ab, 0xcdef, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  const sim::Variable* created = board.Variables().Find(u"Extra", extra);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Attributes, sim::kSetupAttributes);
  EXPECT_EQ(created->Data, (std::vector<uint8_t>{0, 0, 0, 9}));
  EXPECT_EQ(board.Variables().All().size(), 8u);  // 8 default, one removed, one added
}

struct BadBoard {
  const char* Name;
  const char* Text;
  const char* Message;  // the whole message must contain this
};

void PrintTo(const BadBoard& c, std::ostream* os) { *os << c.Name; }

class BadBoardFile : public BoardFileTest, public ::testing::WithParamInterface<BadBoard> {};

TEST_P(BadBoardFile, IsRefusedWithTheLineAndWhatWasWrong) {
  try {
    Apply(GetParam().Text);
    FAIL() << "accepted";
  } catch (const sim::BoardFileError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBoardFile,
    ::testing::Values(
        BadBoard{"NotToml", "[cpu]\nsignature = 0x1\nbrand = \"open\n", "board.toml:3:"},
        BadBoard{"UnknownSection", "\n[gpu]\nclock = 1\n", "board.toml:2: unknown section [gpu]"},
        BadBoard{"UnknownKey", "[cpu]\nspeed = 4\n", "board.toml:2: unknown key 'speed' in [cpu]"},
        BadBoard{"MalformedKey", "[cmos]\n0x4G = 1\n", "board.toml:2: index '0x4G' is not a number"},
        BadBoard{"KeyOutOfRange", "[cmos]\n0x100 = 1\n", "board.toml:2: index 0x100 is out of range"},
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
        BadBoard{"NewVariableWithoutGuid", "[variables.Nope]\nsize = 4\n",
                 "board.toml:1: [variables.Nope]: a variable"},
        BadBoard{"BadGuid", "[variables.Setup]\nguid = \"ec87d643-eba4\"\n",
                 "board.toml:2: [variables.Setup] guid must"},
        BadBoard{"BytePastSize", "[variables.EXTFanCard]\nsize = 4\nbytes = { 4 = 1 }\n",
                 "board.toml:2: [variables.EXTFanCard]: byte 0x4 lies past the variable's size 0x4"},
        BadBoard{"ZeroSize", "[variables.Setup]\nsize = 0\n", "board.toml:2: [variables.Setup] size must not be 0"},
        BadBoard{"AbsentMissing", "[variables.Nope]\nabsent = true\n",
                 "[variables.Nope]: the board has no such variable"},
        BadBoard{"AbsentWithBytes", "[variables.Setup]\nabsent = true\nbytes = { 1 = 1 }\n",
                 "absent = true takes no other keys"},
        BadBoard{"EcMode", "[ec]\nmode = \"fast\"\n",
                 "board.toml:2: [ec] mode must be \"normal\", \"absent\", \"stuck\" or \"slow\", not \"fast\""},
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
        BadBoard{"EcFanCode", "[ec.fan.0x100]\n0x57 = 1\n", "fan code 0x100 is out of range"},
        BadBoard{"EcUnknownPage", "[ec.page3]\n0x3D = 1\n", "board.toml:1: unknown key 'page3' in [ec]"},
        BadBoard{"SuperIoBank", "[superio.hwm.0x10]\n0 = 1\n", "bank 0x10 is out of range"},
        BadBoard{"SuperIoBankRegister", "\n[superio.hwm.1]\n0x100 = 1\n", "board.toml:3: register 0x100 is out of range"},
        BadBoard{"SuperIoBankByte", "[superio.hwm.2]\n0x20 = 0x1FF\n",
                 "board.toml:2: [superio.hwm.2] 0x20 = 0x1FF is out of range"},
        BadBoard{"SuperIoDeviceRegisterAsChipRegister", "[superio]\n0x30 = 1\n",
                 "board.toml:2: [superio] 0x30 is a logical device's register"},
        BadBoard{"SuperIoChipRegisterInADevice", "[superio.ldn.7]\n0x30 = 1\n0x28 = 0xE5\n",
                 "board.toml:3: [superio.ldn.7] 0x28 is one of the chip's own registers"},
        BadBoard{"SuperIoDevice", "[superio.ldn.0x100]\n0x30 = 1\n", "logical device 0x100 is out of range"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The tool itself, run as a separate process.

fs::path BoardsimPath() {
  if (const char* path = std::getenv("TORVANE_BOARDSIM"); path && *path) return path;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "boardsim" / "boardsim";
}

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ToolRun {
  int ExitCode;
  std::string Out, Err;
};

class BoardsimTool : public ::testing::Test {
 protected:
  BoardsimTool() {
    std::string pattern = (fs::temp_directory_path() / "boardsim-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir = pattern;
  }
  ~BoardsimTool() override { fs::remove_all(dir); }

  fs::path BoardFile(const std::string& text) {
    const fs::path path = dir / "board.toml";
    std::ofstream(path) << text;
    return path;
  }

  ToolRun Run(const std::vector<std::string>& args) {
    std::string command = Quote(BoardsimPath().string());
    for (const std::string& arg : args) command += " " + Quote(arg);
    const fs::path err = dir / "stderr";
    command += " 2>" + Quote(err.string());
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) run.Out.append(buffer, n);
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ostringstream text;
    text << std::ifstream(err).rdbuf();
    run.Err = text.str();
    return run;
  }

  json RunJson(std::vector<std::string> args) {
    args.push_back("--json");
    const ToolRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return json::parse(run.Out);
  }

  fs::path dir;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(BoardsimTool, DefaultBoardPrintsEveryReadingTheTurboSupportAndTheCatalogue) {
  const ToolRun run = Run({});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("DriverEntry: EFI_SUCCESS (BoardItemProtocol instances: 1)\n"), std::string::npos) << run.Out;
  // The default board's unlocked i7-7700K has a turbo profile.
  EXPECT_NE(run.Out.find("\nTurbo profile supported: yes\n"), std::string::npos) << run.Out;

  // One line per protocol code: name, code, value with its unit.
  const std::regex reading(R"(  (\S.*\S) +(0x[0-9A-F]{4}) +-?[0-9]+(\.[0-9])? (C|mV|RPM))");
  std::map<std::string, std::string> readings;
  std::map<std::string, int> units;
  for (const std::string& line : Lines(run.Out))
    if (std::smatch m; std::regex_match(line, m, reading)) {
      readings[m[1]] = std::string(m[2]) + " " + std::string(m[4]);
      ++units[m[4]];
    }
  EXPECT_EQ(readings.size(), 24u) << run.Out;
  EXPECT_EQ(units, (std::map<std::string, int>{{"C", 6}, {"mV", 10}, {"RPM", 8}}));
  EXPECT_EQ(readings["CPU"], "0x17F8 C");
  EXPECT_EQ(readings["EXT_Sensor3"], "0x1931 C");
  EXPECT_EQ(readings["CPU Standby Voltage"], "0x1828 mV");
  EXPECT_EQ(readings["AIO PUMP"], "0x180A RPM");

  // The catalogue: ItemId, name, class and what Get answered.
  const char* const kGeneralRows[] = {
      R"(0x000600A0 +- +ConstantItem +status 0x01 \(ok\), value 0x00000000 \(0\))",
      R"(0x00060001 +Item flag +FixedValueItem +status 0x01 \(ok\), value 0x00000040 \(64\))",
      R"(0x00070005 +New CPU Installed +FixedValueItem +status 0x01 \(ok\), value 0x00000000 \(0\))",
      R"(0x00070007 +P State Control +VariableItem +status 0x21 \(ok, default\), value 0x00000001 \(1\))",
      R"(0x00070008 +- +VariableItem +status 0x21 \(ok, default\), value 0x00000000 \(0\))",
  };
  for (const char* row : kGeneralRows)
    EXPECT_TRUE(std::regex_search(run.Out, std::regex(row))) << row << "\n" << run.Out;
}

TEST_F(BoardsimTool, SurveyJsonGivesEveryItemItsClass) {
  const json doc = RunJson({});
  size_t items = 0;
  for (const json& call : doc["calls"])
    if (call["call"].get<std::string>().rfind("Get ", 0) == 0) {
      ++items;
      EXPECT_FALSE(call["class"].get<std::string>().empty()) << call;
      EXPECT_TRUE(call["built"].get<bool>()) << call;
    }
  EXPECT_GE(items, 8u);
  EXPECT_EQ(doc["calls"].size(), 24 + 1 + items);
}

// A board file that sets registers and variables; the Set of a
// variable-backed item changes that field's byte and nothing else.
TEST_F(BoardsimTool, BoardFileReadingsAndTheChangesOfAVariableItemSet) {
  const fs::path board = BoardFile(R"(
[cpu]
signature = 0x000906EA
[cpu.msr]
0xCE = 0x10000000
[cmos]
0x48 = 0x2A
[variables.Setup]
bytes = { 0x4F4 = 0, 0x4F5 = 0x77, 0x4FA = 5 }
)");
  const json doc = RunJson({"--board", board.string(), "--call", "Get 0x00070007", "--call", "Get 0x00070008", "--call",
                            "Set 0x00070007 0x101", "--call", "Get 0x00070007", "--call", "EchoByte 0x80"});
  EXPECT_EQ(doc["board"], board.string());
  EXPECT_EQ(doc["entry_status"], "EFI_SUCCESS");
  EXPECT_EQ(doc["instances"], 1);
  const json& calls = doc["calls"];
  ASSERT_EQ(calls.size(), 5u);
  const json expected = json::parse(R"([
    {"call": "Get 0x00070007", "name": "P State Control", "class": "VariableItem", "built": true,
     "status": 1, "value": 0, "blocksize": 0, "block": []},
    {"call": "Get 0x00070008", "name": null, "class": "VariableItem", "built": true,
     "status": 1, "value": 5, "blocksize": 0, "block": []},
    {"call": "Set 0x00070007 0x101", "name": "P State Control", "class": "VariableItem", "built": true,
     "status": 1, "value": 257, "blocksize": 0, "block": []},
    {"call": "Get 0x00070007", "name": "P State Control", "class": "VariableItem", "built": true,
     "status": 1, "value": 257, "blocksize": 0, "block": []},
    {"call": "EchoByte 0x80", "result": 128}
  ])");
  EXPECT_EQ(calls, expected) << calls.dump(2);
  // Only the low byte of the one-byte field reached "Setup"; its neighbour
  // at 0x4F5 stayed. The only other writes are the two mailbox commands the
  // graphics frequency item sends while it is built. The processor of this
  // board (model 0x9E, no key of its own) takes the catch-all turbo rows, so
  // building reads the four CMOS ratio bytes once each.
  const json changes = json::parse(R"({
    "variables": [{"name": "Setup", "offset": 1268, "old": 0, "new": 1}],
    "ec": [], "cmos": [],
    "msr_writes": [{"msr": 336, "value": 9223373140661370880}, {"msr": 336, "value": 9223375339684626432}],
    "mmio_writes": [],
    "ports": {"reads": 4, "writes": 4}
  })");
  EXPECT_EQ(doc["changes"], changes) << doc["changes"].dump(2);
  EXPECT_EQ(doc["unexpected_calls"], json::array());
}

TEST_F(BoardsimTool, LoadTwiceKeepsOneInstanceAndChangesNothing) {
  const json doc = RunJson({"--call", "Load", "--call", "Load", "--call", "GetTurboProfile"});
  EXPECT_EQ(doc["instances"], 1);
  EXPECT_EQ(doc["calls"][0], json::parse(R"({"call": "Load", "result": "EFI_SUCCESS"})"));
  EXPECT_EQ(doc["calls"][1], json::parse(R"({"call": "Load", "result": "EFI_SUCCESS"})"));
  EXPECT_EQ(doc["calls"][2], json::parse(R"({"call": "GetTurboProfile", "result": 1})"));
  EXPECT_EQ(doc["changes"]["variables"], json::array());
}

TEST_F(BoardsimTool, TraceShowsEveryFirmwareCallOfASetInOrder) {
  const json doc = RunJson({"--trace", "--call", "Set 0x00070008 1", "--call", "Load"});
  // Between its firmware calls DriverEntry only reads the processor, its
  // mailbox and the chipset (the groups' own tests fix what and in which
  // order); it touches no port and calls no other service.
  json entryCalls = json::array();
  for (const json& line : doc["entry_trace"]) {
    const std::string text = line.get<std::string>();
    if (text.rfind("call ", 0) == 0) {
      entryCalls.push_back(line);
    } else {
      EXPECT_TRUE(text.rfind("cpuid ", 0) == 0 || text.rfind("rdmsr ", 0) == 0 || text.rfind("wrmsr 0x150 ", 0) == 0 ||
                  text.rfind("read", 0) == 0)
          << text;
    }
  }
  EXPECT_EQ(entryCalls, json::parse(R"([
    "call  LocateProtocol(4f52a445-7682-45ab-ceb2-152e0c2db4e6) -> EFI_NOT_FOUND",
    "call  InstallProtocolInterface(4f52a445-7682-45ab-ceb2-152e0c2db4e6) -> EFI_SUCCESS"
  ])"));
  EXPECT_EQ(doc["calls"][0]["trace"], json::parse(R"([
    "call  AllocatePool(type 4, 65536) -> EFI_SUCCESS",
    "call  GetVariable(Setup, size 65536) -> EFI_SUCCESS, size 4352",
    "call  SetVariable(Setup, attributes 7, size 4352) -> EFI_SUCCESS",
    "call  FreePool -> EFI_SUCCESS"
  ])"));
  EXPECT_EQ(doc["calls"][1]["trace"], json::parse(R"([
    "call  LocateProtocol(4f52a445-7682-45ab-ceb2-152e0c2db4e6) -> EFI_SUCCESS"
  ])"));

  const ToolRun text = Run({"--trace", "--call", "Set 0x00070008 1"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("\nTrace\n  DriverEntry\n    call  LocateProtocol("), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("  Set 0x00070008 1\n    call  AllocatePool("), std::string::npos) << text.Out;
}

// Registers a board file sets reach the protocol's readings, and what the
// driver wrote to the controller shows with the byte before and after.
TEST_F(BoardsimTool, BoardFileRegistersGiveTheReadingsAndTheControllerChanges) {
  const fs::path board = BoardFile(R"(
[hwm]
0x71 = 0x3C
0x3C = 0x06
0x3D = 0x40
[ec.page0]
0x3D = 0x2A
0xD4 = 0x10
0x89 = 0x40
[ec.fan.0x0A]
0x57 = 0x04
0x58 = 0xB0
)");
  const std::vector<std::string> args = {"--board", board.string(), "--call", "GetTemperature 0x17F8", "--call",
                                         "GetTemperature 0x1830", "--call", "GetFanSpeed 0x17FC", "--call",
                                         "GetFanSpeed 0x1804", "--call", "GetTemperature 0x17FA", "--call",
                                         "GetFanSpeed 0x1802"};
  const json doc = RunJson(args);
  const json expected = json::parse(R"([
    {"call": "GetTemperature 0x17F8", "result": 600},
    {"call": "GetTemperature 0x1830", "result": 420},
    {"call": "GetFanSpeed 0x17FC", "result": 1600},
    {"call": "GetFanSpeed 0x1804", "result": 1200},
    {"call": "GetTemperature 0x17FA", "result": 350},
    {"call": "GetFanSpeed 0x1802", "result": 1300}
  ])");
  EXPECT_EQ(doc["calls"], expected) << doc["calls"].dump(2);
  // T_Sensor renews the temperature set-up at 0x40; the first extension-fan
  // reading prepares the card (0xD4 bit 7, 0x89 bits 0-2) and selects fan
  // 0x0A.
  const json ec = json::parse(R"([
    {"page": 0, "address": 64, "old": 0, "new": 60},
    {"page": 0, "address": 67, "old": 0, "new": 10},
    {"page": 0, "address": 137, "old": 64, "new": 71},
    {"page": 0, "address": 212, "old": 16, "new": 144}
  ])");
  EXPECT_EQ(doc["changes"]["ec"], ec) << doc["changes"]["ec"].dump(2);

  const ToolRun text = Run(args);
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("  EC RAM:\n"
                          "    page 0 [0x40]: 0x00 -> 0x3C\n"
                          "    page 0 [0x43]: 0x00 -> 0x0A\n"
                          "    page 0 [0x89]: 0x40 -> 0x47\n"
                          "    page 0 [0xD4]: 0x10 -> 0x90\n"
                          "  CMOS: none\n"),
            std::string::npos)
      << text.Out;
}

// What a board file sets up is the board's starting state, not something the
// driver did: no MMIO write and no memory access of it in the trace.
TEST_F(BoardsimTool, BoardFileSetUpIsNotAmongTheDriversWrites) {
  const fs::path board = BoardFile("[memory]\n0xFD020010 = 0x45\n[superio.hwm.0]\n0x75 = 0x3C\n");
  const json doc = RunJson({"--board", board.string(), "--trace", "--call", "EchoByte 1"});
  EXPECT_EQ(doc["changes"]["mmio_writes"], json::array());
  for (const std::string line : doc["entry_trace"]) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("fd020010"), std::string::npos) << line;
  }
}

// Each controller transaction on a line of its own, right after the port
// access that completed it (a read's once the controller has its result);
// the port lines stay as they were.
TEST_F(BoardsimTool, TraceShowsEachControllerTransactionAfterTheAccessThatCompletedIt) {
  const json doc = RunJson({"--trace", "--call", "GetFanSpeed 0x1802", "--call", "GetTemperature 0x1830"});
  EXPECT_EQ(doc["calls"][0]["trace"], json::parse(R"([
    "in8   port 0x0066 -> 0x00", "out8  port 0x0066 <- 0x80", "in8   port 0x0066 -> 0x00",
    "in8   port 0x0066 -> 0x00", "out8  port 0x0062 <- 0xbc",
    "EC read page 0 [0xBC] -> 0x05",
    "in8   port 0x0066 -> 0x01", "in8   port 0x0066 -> 0x01", "in8   port 0x0062 -> 0x05",
    "in8   port 0x0066 -> 0x00", "out8  port 0x0066 <- 0x80", "in8   port 0x0066 -> 0x00",
    "in8   port 0x0066 -> 0x00", "out8  port 0x0062 <- 0xbd",
    "EC read page 0 [0xBD] -> 0x14",
    "in8   port 0x0066 -> 0x01", "in8   port 0x0066 -> 0x01", "in8   port 0x0062 -> 0x14"
  ])")) << doc["calls"][0]["trace"].dump(2);

  // T_Sensor: page select, the set-up's read and two writes, the reading;
  // each write follows its data byte.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"out8  port 0x0062 <- 0x00", "EC write page 0 [0xFF] <- 0x00"},
      {"out8  port 0x0062 <- 0x40", "EC read page 0 [0x40] -> 0x00"},
      {"out8  port 0x0062 <- 0x3c", "EC write page 0 [0x40] <- 0x3C"},
      {"out8  port 0x0062 <- 0x00", "EC write page 0 [0x41] <- 0x00"},
      {"out8  port 0x0062 <- 0x3d", "EC read page 0 [0x3D] -> 0x21"},
  };
  std::vector<std::pair<std::string, std::string>> transactions;
  size_t portLines = 0;
  const json& trace = doc["calls"][1]["trace"];
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::string line = trace[i];
    if (line.rfind("EC ", 0) == 0)
      transactions.emplace_back(i ? trace[i - 1].get<std::string>() : "", line);
    else
      ++portLines;
  }
  EXPECT_EQ(transactions, expected);
  EXPECT_EQ(portLines, 3 * 9 + 2 * 8u);  // three writes, two reads

  const ToolRun text = Run({"--trace", "--call", "GetTemperature 0x1830"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("  GetTemperature 0x1830\n    in8   port 0x0066 -> 0x00\n"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("    out8  port 0x0062 <- 0x3d\n    EC read page 0 [0x3D] -> 0x21\n"
                          "    in8   port 0x0066 -> 0x01\n"),
            std::string::npos)
      << text.Out;
}

struct EcModeCase {
  const char* Name;
  const char* Board;
  bool Answers;  // the controller answers, late or at once
};

void PrintTo(const EcModeCase& c, std::ostream* os) { *os << c.Name; }

class BoardsimEcMode : public BoardsimTool, public ::testing::WithParamInterface<EcModeCase> {};

bool IsPortLine(const std::string& line) { return line.rfind("in", 0) == 0 || line.rfind("out", 0) == 0; }
bool IsEcPortLine(const std::string& line) {
  return IsPortLine(line) &&
         (line.find("port 0x0062 ") != std::string::npos || line.find("port 0x0066 ") != std::string::npos);
}

// Whatever the controller does, the survey ends with exit 0, and each sensor
// reading within the poll budget of every transaction it tries plus the bytes
// it moves; a reading that does not need the controller answers as on the
// default board.
TEST_P(BoardsimEcMode, EverySensorReadingEndsWithinItsPollBound) {
  const json normal = RunJson({"--trace"});
  const json doc = RunJson({"--board", BoardFile(GetParam().Board).string(), "--trace"});
  ASSERT_EQ(doc["calls"].size(), normal["calls"].size());
  size_t ecReadings = 0;
  for (size_t i = 0; i < doc["calls"].size(); ++i) {
    json expected = normal["calls"][i], call = doc["calls"][i];
    const std::string text = call["call"];
    if (text.rfind("GetTemperature ", 0) != 0 && text.rfind("GetVoltage ", 0) != 0 &&
        text.rfind("GetFanSpeed ", 0) != 0)
      continue;
    size_t transactions = 0, otherPorts = 0, ports = 0;
    for (const std::string line : expected["trace"]) {
      if (line.rfind("EC ", 0) == 0) ++transactions;
      if (IsPortLine(line) && !IsEcPortLine(line)) ++otherPorts;
    }
    for (const std::string line : call["trace"]) ports += IsPortLine(line);
    EXPECT_LE(ports, otherPorts + transactions * (EcPollLimit + 3)) << text;
    expected.erase("trace");
    call.erase("trace");
    if (transactions == 0 || GetParam().Answers) {
      EXPECT_EQ(call, expected);
    }
    ecReadings += transactions > 0;
  }
  EXPECT_EQ(ecReadings, 9u);  // four temperatures, the standby rail, four fans
  EXPECT_EQ(doc["changes"]["ec"], GetParam().Answers ? normal["changes"]["ec"] : json::array());
}

INSTANTIATE_TEST_SUITE_P(Modes, BoardsimEcMode,
                         ::testing::Values(EcModeCase{"Absent", "[ec]\nmode = \"absent\"\n", false},
                                           EcModeCase{"Stuck", "[ec]\nmode = \"stuck\"\n", false},
                                           EcModeCase{"Slow", "[ec]\nmode = \"slow\"\npolls = 20\n", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct BadInput {
  const char* Name;
  std::vector<std::string> Args;
  const char* Board;    // written to the board file named by "{board}", when set
  const char* Message;  // standard error must contain this
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.Name; }

class BoardsimBadInput : public BoardsimTool, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BoardsimBadInput, ExitsNonZeroNamingWhatWasWrong) {
  std::vector<std::string> args = GetParam().Args;
  const fs::path board = GetParam().Board ? BoardFile(GetParam().Board) : dir / "missing.toml";
  for (std::string& arg : args)
    if (arg == "{board}") arg = board.string();
  const ToolRun run = Run(args);
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_LT(run.ExitCode, 128) << "crashed";
  EXPECT_NE(run.Err.find(GetParam().Message), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardsimBadInput,
    ::testing::Values(
        BadInput{
            "UnknownCall", {"--call", "GetTemp 0x17F8"}, nullptr, "call \"GetTemp 0x17F8\": unknown call 'GetTemp'"},
        BadInput{"MalformedNumber",
                 {"--call", "GetVoltage 0x18OC"},
                 nullptr,
                 "malformed number '0x18OC' for the sensor code"},
        BadInput{"CodeOutOfRange", {"--call", "GetFanSpeed 70000"}, nullptr, "sensor code '70000' is out of range"},
        BadInput{"UnknownItemId",
                 {"--call", "EchoByte 1", "--call", "Get 0x00070009"},
                 nullptr,
                 "call \"Get 0x00070009\": unknown ItemId 0x00070009"},
        BadInput{"MissingValue", {"--call", "Set 0x00070007"}, nullptr, "Set needs its value"},
        BadInput{"UnknownOption", {"--call", "Get 0x00070007 flags=1"}, nullptr, "unexpected argument 'flags=1'"},
        BadInput{"MalformedBlock",
                 {"--call", "Set 0x00070007 1 block=1,x"},
                 nullptr,
                 "malformed number 'x' for the block word"},
        BadInput{"BoardNotToml", {"--board", "{board}"}, "[cmos]\n0x48 = 0x2A\n[cmos\n", "board.toml:3:"},
        BadInput{"BoardBadValue",
                 {"--board", "{board}"},
                 "[cpu]\n\nsignature = \"fast\"\n",
                 "board.toml:3: [cpu] signature = \"fast\" is not a number"},
        BadInput{"BoardEcMode",
                 {"--board", "{board}"},
                 "[ec]\nmode = \"off\"\n",
                 "board.toml:2: [ec] mode must be \"normal\", \"absent\", \"stuck\" or \"slow\", not \"off\""},
        BadInput{"BoardMemoryNeitherRamNorDevice",
                 {"--board", "{board}"},
                 "[memory]\n0xFEC00000 = 1\n",
                 "board.toml:2: [memory] 0xFEC00000 is neither RAM nor a device's registers"},
        BadInput{"BoardMissing", {"--board", "{board}"}, nullptr, "missing.toml: cannot read the board file"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
