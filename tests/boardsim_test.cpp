// Board files applied to a board, and the boardsim tool run as a user runs
// it: its tables, its JSON document of answers and changes, and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "core/catalogue.h"
#include "core/storage.h"
#include "sim/board_file.h"
#include "sim/default_board.h"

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
  EXPECT_EQ(board.Cmos().Byte(0x49), 0);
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
        BadBoard{"MemoryNotRam", "[memory]\n0xFED15998 = 1\n", "board.toml:2: [memory] 0xFED15998 is not RAM"},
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
        BadBoard{"EcMode", "[ec]\nmode = \"fast\"\n", "board.toml:2: [ec] mode must be"},
        BadBoard{"EcPollsWithoutSlow", "[ec]\nmode = \"normal\"\npolls = 3\n", "board.toml:3: [ec] polls needs"},
        BadBoard{"EcPageByte", "[ec.page1]\n0x3D = 300\n", "board.toml:2: [ec.page1] 0x3D = 0x12C is out of range"},
        BadBoard{"SuperIoBank", "[superio.hwm.0x10]\n0 = 1\n", "bank 0x10 is out of range"},
        // Sections of devices the simulator does not have yet, read and refused.
        BadBoard{"Hwm", "\n[hwm]\n0x20 = 0x32\n", "board.toml:2: section [hwm]: not supported by this simulator yet"},
        BadBoard{"Ec", "[ec]\nmode = \"slow\"\npolls = 5\n[ec.page0]\n0x3D = 1\n",
                 "section [ec]: not supported by this simulator yet"},
        BadBoard{"SuperIo", "[superio]\n0x20 = 0xD1\n[superio.ldn.7]\n0x28 = 0xE5\n",
                 "section [superio]: not supported by this simulator yet"}),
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
  // at 0x4F5 stayed.
  const json changes = json::parse(R"({
    "variables": [{"name": "Setup", "offset": 1268, "old": 0, "new": 1}],
    "ec": [], "cmos": [], "msr_writes": [], "mmio_writes": [],
    "ports": {"reads": 0, "writes": 0}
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
  // Between its firmware calls DriverEntry only identifies the processor.
  json entryCalls = json::array();
  for (const json& line : doc["entry_trace"]) {
    const std::string text = line.get<std::string>();
    if (text.rfind("call ", 0) == 0) entryCalls.push_back(line);
    else EXPECT_TRUE(text.rfind("cpuid ", 0) == 0 || text.rfind("rdmsr 0x194 ", 0) == 0) << text;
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
        BadInput{"BoardUnsupportedSection",
                 {"--board", "{board}"},
                 "[ec]\nmode = \"absent\"\n",
                 "board.toml:1: section [ec]: not supported by this simulator yet"},
        BadInput{"BoardMissing", {"--board", "{board}"}, nullptr, "missing.toml: cannot read the board file"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
