// The boardsim tool run as a user runs it: its tables, its JSON document of
// answers and changes, and its errors. The board-file reader's own tests
// are in board_file_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "tests/boardsim_fixture.h"
#include "tests/library_fixture.h"
#include "tools/boardsim/report.h"
#include "tools/boardsim/simulate.h"

namespace {

using namespace boardsim_test;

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

  // The catalogue: ItemId, name, class and what Get answered, the block's
  // size where it gave one; every line of the survey fits 120 columns.
  const char* const kCatalogueRows[] = {
      R"(\n  0x000600A0 +- +ConstantItem +0x01 +0x00000000\n)",
      R"(\n  0x00060001 +Item flag +FixedValueItem +0x01 +0x00000040\n)",
      R"(\n  0x00070007 +P State Control +VariableItem +0x21 +0x00000001\n)",
      R"(\n  0x0B060025 +ZOV VCORE downgrade table +VcoreDowngradeTableItem +0x01 +0x00000000 +5 words\n)",
  };
  for (const char* row : kCatalogueRows)
    EXPECT_TRUE(std::regex_search(run.Out, std::regex(row))) << row << "\n" << run.Out;
  for (const std::string& line : Lines(run.Out)) EXPECT_LE(line.size(), 120u) << line;
}

// --descriptors adds the descriptor table: Flags in hex, the other fields in
// decimal, Base as its first value and code byte, the options with an
// unnamed slot left empty and a long list wrapped under its column.
TEST_F(BoardsimTool, DescriptorsShowEveryFieldDecoded) {
  const ToolRun run = Run({"--descriptors"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const char* const kRows[] = {
      "\n  0x03010011  0x40000000      6000     40000  0xFF      10   46001       0       0\n",
      "\n  0x06030012  0x20000000       750       350  0x00       1     701     350    1050\n",
      ("\n  0x09080000  0x00000000         0         0  0x00       0       6       0       0  "
       "Auto|Manual||Profile||Memory EPP\n"),
      ("\n  0x0E080020  0x00000000         0         0  0x00       0       7       0       0  "
       "Level 1|Level 2|Level 3|Level 4|\n                                                                      "
       "              Level 5|Level 6|Level 7\n"),
  };
  for (const char* row : kRows) EXPECT_NE(run.Out.find(row), std::string::npos) << row << "\n" << run.Out;
  EXPECT_EQ(run.Out.find("(null)"), std::string::npos);
  for (const std::string& line : Lines(run.Out)) EXPECT_LE(line.size(), 120u) << line;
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
  const json calls = Answers(doc["calls"]);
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
  // at 0x4F5 stayed, and the calls touched nothing else.
  const json changes = json::parse(R"({
    "variables": [{"name": "Setup", "offset": 1268, "old": 0, "new": 1}],
    "ec": [], "cmos": [], "superio": [], "hwm_banks": [],
    "msr_writes": [],
    "mmio_writes": [],
    "ports": {"reads": 0, "writes": 0}
  })");
  EXPECT_EQ(doc["changes"], changes) << doc["changes"].dump(2);
  // DriverEntry's writes are its own: the two mailbox commands the graphics
  // frequency item sends while it is built. The processor of this board
  // (model 0x9E, no key of its own) takes the catch-all turbo rows, so
  // building reads the four CMOS ratio bytes once each.
  const json entryChanges = json::parse(R"({
    "variables": [], "ec": [], "cmos": [], "superio": [], "hwm_banks": [],
    "msr_writes": [{"msr": 336, "value": 9223373140661370880, "value_hex": "0x8000010100000000"},
                   {"msr": 336, "value": 9223375339684626432, "value_hex": "0x8000030100000000"}],
    "mmio_writes": [],
    "ports": {"reads": 4, "writes": 4}
  })");
  EXPECT_EQ(doc["entry_changes"], entryChanges) << doc["entry_changes"].dump(2);
  EXPECT_EQ(doc["unexpected_calls"], json::array());
}

TEST_F(BoardsimTool, LoadTwiceKeepsOneInstanceAndChangesNothing) {
  const json doc = RunJson({"--call", "Load", "--call", "Load", "--call", "GetTurboProfile"});
  EXPECT_EQ(doc["instances"], 1);
  EXPECT_EQ(Answers(doc["calls"]), json::parse(R"([{"call": "Load", "result": "EFI_SUCCESS"},
    {"call": "Load", "result": "EFI_SUCCESS"}, {"call": "GetTurboProfile", "result": 1}])"));
  EXPECT_EQ(doc["changes"]["variables"], json::array());
}

TEST_F(BoardsimTool, TraceShowsEveryFirmwareCallOfASetInOrder) {
  const json doc = RunJson({"--trace", "--call", "Set 0x00070008 1", "--call", "Load"});
  // Between its firmware calls DriverEntry only reads the processor, its
  // mailbox and the chipset (the groups' own tests fix what and in which
  // order); it touches no port and calls no other service.
  json entryCalls = json::array();
  for (const json& line : Texts(doc["entry_trace"])) {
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
  EXPECT_EQ(Texts(doc["calls"][0]["trace"]), json::parse(R"([
    "call  AllocatePool(type 4, 65536) -> EFI_SUCCESS",
    "call  GetVariable(Setup, size 65536) -> EFI_SUCCESS, size 4352",
    "call  SetVariable(Setup, attributes 7, size 4352) -> EFI_SUCCESS",
    "call  FreePool -> EFI_SUCCESS"
  ])"));
  EXPECT_EQ(Texts(doc["calls"][1]["trace"]), json::parse(R"([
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
    {"call": "GetTemperature 0x17F8", "result": 600, "reading": 60.0, "unit": "C", "no_reading": null},
    {"call": "GetTemperature 0x1830", "result": 420, "reading": 42.0, "unit": "C", "no_reading": null},
    {"call": "GetFanSpeed 0x17FC", "result": 1600, "reading": 1600, "unit": "RPM", "no_reading": null},
    {"call": "GetFanSpeed 0x1804", "result": 1200, "reading": 1200, "unit": "RPM", "no_reading": null},
    {"call": "GetTemperature 0x17FA", "result": 350, "reading": 35.0, "unit": "C", "no_reading": null},
    {"call": "GetFanSpeed 0x1802", "result": 1300, "reading": 1300, "unit": "RPM", "no_reading": null}
  ])");
  EXPECT_EQ(Answers(doc["calls"]), expected) << doc["calls"].dump(2);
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
  for (const std::string line : Texts(doc["entry_trace"])) {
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
  EXPECT_EQ(Texts(doc["calls"][0]["trace"]), json::parse(R"([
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
      {"out8  port 0x0062 <- 0x00", "EC write page select [0xFF] <- 0x00 (selects page 0)"},
      {"out8  port 0x0062 <- 0x40", "EC read page 0 [0x40] -> 0x00"},
      {"out8  port 0x0062 <- 0x3c", "EC write page 0 [0x40] <- 0x3C"},
      {"out8  port 0x0062 <- 0x00", "EC write page 0 [0x41] <- 0x00"},
      {"out8  port 0x0062 <- 0x3d", "EC read page 0 [0x3D] -> 0x21"},
  };
  std::vector<std::pair<std::string, std::string>> transactions;
  size_t portLines = 0;
  const json trace = Texts(doc["calls"][1]["trace"]);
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
    for (const std::string line : Texts(expected["trace"])) {
      if (line.rfind("EC ", 0) == 0) ++transactions;
      if (IsPortLine(line) && !IsEcPortLine(line)) ++otherPorts;
    }
    for (const std::string line : Texts(call["trace"])) ports += IsPortLine(line);
    EXPECT_LE(ports, otherPorts + transactions * (EcPollLimit + 3)) << text;
    for (const char* key : {"trace", "changes"}) {
      expected.erase(key);
      call.erase(key);
    }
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
  EXPECT_EQ(run.ExitCode, 1) << "what cannot be used exits 1, whoever refuses it";
  EXPECT_EQ(run.Err.rfind("boardsim: ", 0), 0u) << "the tool names itself, whoever refuses: " << run.Err;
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
                 "board.toml:2: [ec] mode must be \"normal\", \"absent\", \"stuck\", \"slow\", \"never_ready\" or \"early_result\", not \"off\""},
        BadInput{"BoardMemoryNeitherRamNorDevice",
                 {"--board", "{board}"},
                 "[memory]\n0xFEC00000 = 1\n",
                 "board.toml:2: [memory] 0xFEC00000 is neither RAM nor a device's registers"},
        BadInput{"BoardMissing", {"--board", "{board}"}, nullptr, "missing.toml: cannot read the board file"},
        BadInput{"NoSuchOption", {"--no-such-option"}, nullptr, "--no-such-option"},
        BadInput{"MisspelledOption", {"--jsn"}, nullptr, "boardsim: The following argument was not expected: --jsn"},
        BadInput{"BoardTwice", {"--board", "{board}", "--board", "{board}"}, "", "--board"},
        BadInput{"CallWithoutItsText", {"--call"}, nullptr, "--call"},
        BadInput{"BlockSizeBeyondTheBlock",
                 {"--call", "Set 0x040D002B 0 blocksize=0x100001 block=0x04070070"},
                 nullptr,
                 "block size '0x100001' is out of range (at most 0x100000)"},
        BadInput{"StatusOnACallWithoutARequest", {"--call", "EchoByte 1 status=1"}, nullptr,
                 "unexpected argument 'status=1'"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A blocksize beyond the words given is met by a block of that size: the
// multi-source switch's Set trusts BlockSize and reads all 2048 words, which
// are the one given and zeros, never heap bytes past the block.
TEST_F(BoardsimTool, ABlockSizeBeyondTheWordsGivenHandsOverABlockThatLarge) {
  const json doc = RunJson({"--call", "Set 0x040D002B 0 blocksize=8192 block=0x04070070"});
  const json& call = doc["calls"][0];
  ASSERT_EQ(call["block"].size(), 2048u) << call.dump();
  EXPECT_EQ(call["block"][0], 0x04070070u);
  for (size_t i = 1; i < call["block"].size(); ++i) ASSERT_EQ(call["block"][i], 0u) << "word " << i;
}

// toml++ reads a dotted key by recursion, one level per part: a file that
// would exhaust the stack is refused before the parser sees it, as is one
// too large to be a board file.
TEST_F(BoardsimTool, ABoardFileTooDeepOrTooLargeIsRefusedBeforeItIsParsed) {
  std::string deep = "[cmos]\n0x48 = 1\n[a";
  for (int i = 0; i < 400000; ++i) deep += ".a";
  deep += "]\n";
  ToolRun run = Run({"--board", BoardFile(deep).string()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("board.toml:3: a key of 400001 dotted parts (board files need at most 64)"),
            std::string::npos)
      << run.Err.substr(0, 400);
  run = Run({"--board", BoardFile(std::string(2 << 20, '#')).string()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("board.toml: 2097152 bytes is too large for a board file (at most 1048576)"),
            std::string::npos)
      << run.Err.substr(0, 400);
}

// Without --trace a run keeps no trace (a call can make millions of memory
// reads), yet shows the same changes as a traced run.
TEST(BoardsimRun, KeepsTheTraceOnlyWhenAskedFor) {
  boardsim::Options options;
  options.Calls = {boardsim::ParseCall("Set 0x03020032 30 flags=3"), boardsim::ParseCall("GetTemperature 0x1830")};
  const boardsim::Outcome quiet = boardsim::Simulate(options);
  options.Trace = true;
  const boardsim::Outcome traced = boardsim::Simulate(options);

  EXPECT_TRUE(quiet.EntryTrace.Accesses.empty());
  for (const boardsim::CallResult& call : quiet.Calls) {
    EXPECT_TRUE(call.Trace.Accesses.empty()) << call.Request.Text;
    EXPECT_TRUE(call.Trace.Ec.empty()) << call.Request.Text;
  }
  EXPECT_FALSE(traced.EntryTrace.Accesses.empty());
  EXPECT_FALSE(traced.Calls[1].Trace.Ec.empty());
  EXPECT_EQ(boardsim::ToJson(quiet, false)["changes"], boardsim::ToJson(traced, false)["changes"]);
  EXPECT_FALSE(quiet.BoardChanges.MmioWrites.empty() && quiet.BoardChanges.MsrWrites.empty());
}

// Two fans' temperature sources set through the multi-source switch: each
// fan's 0x44-0x5A writes stay in its own bank and carry its fan code, and
// the Super I/O chip's registers and the monitor banks show beside them,
// in JSON and in the text alike.
TEST_F(BoardsimTool, ChangesListEachFansBankTheSuperIoChipAndTheMonitorBanks) {
  const std::vector<std::string> args = {"--call", "Set 0x040D002B 0 block=0x04070070,0x06030012,0xFFFFFFFF",
                                         "--call", "Set 0x040D002B 0 block=0x04070060,0x06030014,0xFFFFFFFF"};
  const json doc = RunJson(args);
  const json& changes = doc["changes"];
  EXPECT_EQ(changes["ec"], json::parse(R"([
    {"page": 0, "address": 67, "old": 0, "new": 2},
    {"page": 0, "address": 68, "old": 0, "new": 11, "fan": 1},
    {"page": 0, "address": 68, "old": 0, "new": 12, "fan": 2},
    {"page": 0, "address": 71, "old": 0, "new": 255, "fan": 1},
    {"page": 0, "address": 71, "old": 0, "new": 255, "fan": 2},
    {"page": 0, "address": 136, "old": 0, "new": 2}
  ])")) << changes["ec"].dump(2);
  // Configuration mode is left with bit 4 of the chip's 0x28 set; chassis
  // fan 1's source is in bank 1, chassis fan 2's in bank 3, which stays
  // selected.
  EXPECT_EQ(changes["superio"], json::parse(R"([{"ldn": null, "register": 40, "old": 0, "new": 16}])"))
      << changes["superio"].dump(2);
  EXPECT_EQ(changes["hwm_banks"], json::parse(R"([
    {"bank": null, "register": 78, "old": 0, "new": 3},
    {"bank": 1, "register": 0, "old": 0, "new": 28},
    {"bank": 3, "register": 0, "old": 0, "new": 1}
  ])")) << changes["hwm_banks"].dump(2);
  EXPECT_EQ(doc["entry_changes"]["ec"], json::array()) << "DriverEntry leaves the fans alone";

  const ToolRun text = Run(args);
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("Changes by the calls\n"
                          "  Variables: none\n"
                          "  EC RAM:\n"
                          "    page 0 [0x43]: 0x00 -> 0x02\n"
                          "    page 0 [0x44] fan 0x01: 0x00 -> 0x0B\n"
                          "    page 0 [0x44] fan 0x02: 0x00 -> 0x0C\n"
                          "    page 0 [0x47] fan 0x01: 0x00 -> 0xFF\n"
                          "    page 0 [0x47] fan 0x02: 0x00 -> 0xFF\n"
                          "    page 0 [0x88]: 0x00 -> 0x02\n"
                          "  CMOS: none\n"
                          "  Super I/O:\n"
                          "    chip [0x28]: 0x00 -> 0x10\n"
                          "  Hardware-monitor banks:\n"
                          "    bank select [0x4E]: 0x00 -> 0x03\n"
                          "    bank 1 [0x00]: 0x00 -> 0x1C\n"
                          "    bank 3 [0x00]: 0x00 -> 0x01\n"
                          "  MSR writes: none\n"),
            std::string::npos)
      << text.Out;
}

// The trace names the bank each access to 0x295/0x296 reaches, from the
// bank the board file left selected (2) through the driver's select.
TEST_F(BoardsimTool, TraceNamesTheMonitorBankOfEachAccess) {
  const fs::path board = BoardFile("[superio.hwm.0]\n0x4E = 0x82\n");
  const json doc = RunJson({"--board", board.string(), "--trace", "--call",
                            "Set 0x040D002B 0 block=0x04070070,0x06030012,0xFFFFFFFF"});
  std::vector<std::string> monitor;
  for (const json& line : Texts(doc["calls"][0]["trace"])) {
    const std::string text = line.get<std::string>();
    if (text.find("port 0x0295") != std::string::npos || text.find("port 0x0296") != std::string::npos)
      monitor.push_back(text);
  }
  ASSERT_GE(monitor.size(), 6u);
  const std::vector<std::string> selectAndRead(monitor.begin(), monitor.begin() + 6);
  EXPECT_EQ(selectAndRead, (std::vector<std::string>{
                               "out8  port 0x0295 <- 0x4e  [bank 2]",
                               "in8   port 0x0296 -> 0x82  [bank select, bank 2]",
                               "out8  port 0x0295 <- 0x4e  [bank 2]",
                               "out8  port 0x0296 <- 0x81  [bank select: bank 1]",
                               "out8  port 0x0295 <- 0x00  [bank 1]",
                               "in8   port 0x0296 -> 0x00  [bank 1 register 0x00]",
                           }))
      << doc["calls"][0]["trace"].dump(1);
}

// The survey's catalogue in JSON: one entry per slot in chain order, with
// the descriptor's fields and what Get answered.
TEST_F(BoardsimTool, SurveyJsonCarriesTheCatalogueWithDescriptorsAndGetAnswers) {
  const json doc = RunJson({});
  const json& catalogue = doc["catalogue"];
  ASSERT_EQ(catalogue.size(), size_t{ItemSlotCount});
  size_t items = 0;
  for (const json& call : doc["calls"]) {
    const std::string text = call["call"];
    if (text.rfind("Get ", 0) != 0) continue;
    const json& entry = catalogue[items++];
    EXPECT_EQ(Hex8(entry["id"]), text.substr(4)) << "chain order";
    EXPECT_EQ(entry["status"], call["status"]) << text;
    EXPECT_EQ(entry["value"], call["value"]) << text;
  }
  EXPECT_EQ(items, catalogue.size());
  auto find = [&](uint32_t id) {
    for (const json& entry : catalogue)
      if (entry["id"] == id) return entry;
    return json();
  };
  EXPECT_EQ(find(0x00070005), json::parse(R"({"id": 458757, "name": "New CPU Installed", "class": "FixedValueItem",
    "built": true, "flags": 1073741824, "default": 0, "base": 0, "base_value": 0, "base_code": 0, "step": 1, "count": 2, "min": 0,
    "max": 0, "options": null, "status": 1, "value": 0})"));
  // Base packs its code byte over the first value.
  const json bclk = find(0x03010011);
  EXPECT_EQ(bclk["base"], static_cast<int32_t>(0xFF009C40));
  EXPECT_EQ(bclk["base_value"], 40000);
  EXPECT_EQ(bclk["base_code"], 0xFF);
  const json fastBoot = find(0x10080003);
  EXPECT_EQ(fastBoot["options"], json::parse(R"(["Disabled", "Auto"])"));
  EXPECT_EQ(fastBoot["count"], 2);
  EXPECT_EQ(doc.count("entry_changes"), 1u);
}

// The guarded paths of an item call: a null Block, an incoming BlockSize on
// a Get, a preset Status that a no-op item leaves as it was.
TEST_F(BoardsimTool, ItemCallsReachANullBlockAnIncomingBlockSizeAndAPresetStatus) {
  const json doc = RunJson({"--call", "Set 0x04060021 0 block=none blocksize=64", "--call",
                            "Get 0x00070007 blocksize=8", "--call", "Get 0x00070007 status=0x55", "--call",
                            "Get 0x03060013 status=0x55", "--call", "Set 0x03060013 7 status=0x66"});
  const json& calls = doc["calls"];
  EXPECT_EQ(calls[0]["block"], json::array()) << "nothing to show behind a null Block";
  EXPECT_EQ(calls[0]["blocksize"], 64);
  EXPECT_EQ(doc["changes"]["ec"], json::array()) << "a null Block applies nothing";
  EXPECT_EQ(calls[1]["blocksize"], 8) << "a Get leaves the incoming BlockSize";
  EXPECT_EQ(calls[2]["status"], 0x21) << "a Get sets its own status";
  EXPECT_EQ(calls[3]["class"], "NoOpItem");
  EXPECT_EQ(calls[3]["status"], 0x55) << "a no-op item leaves the status it was given";
  EXPECT_EQ(calls[4]["status"], 0x66);
}

// Each board-file key of a device and what the driver then reads: a reading,
// an item's descriptor or answer, or the accesses it makes.
struct DriverReads {
  const char* Name;
  const char* Board;
  std::vector<std::string> Calls;  // none: the survey
  bool Trace;
  std::function<void(const json&)> Check;
};

void PrintTo(const DriverReads& c, std::ostream* os) { *os << c.Name; }

const json& CatalogueEntry(const json& doc, uint32_t id) {
  for (const json& entry : doc["catalogue"])
    if (entry["id"] == id) return entry;
  throw std::runtime_error("no catalogue entry " + std::to_string(id));
}

constexpr uint32_t kGraphicsFrequency = 0x03010060;
const std::vector<std::string> kDramSet = {"--call", "Set 0x03020032 30 flags=3"};
const std::vector<std::string> kUsbSet = {"--call", "Set 0x11060013 1 flags=3"};

// The HPET main-counter reads of the first call's trace.
std::vector<std::string> CounterReads(const json& doc) {
  std::vector<std::string> reads;
  for (const json& line : Texts(doc["calls"][0]["trace"]))
    if (line.get<std::string>().find("[0xfed000f0]") != std::string::npos) reads.push_back(line);
  return reads;
}

// The words the driver handed the USB controller's mailbox (0xF8), in order.
std::vector<uint64_t> MailboxWords(const json& doc, uint64_t base) {
  std::vector<uint64_t> words;
  for (const json& write : doc["changes"]["mmio_writes"])
    if (write["address"] == base + 0xF8) words.push_back(write["value"]);
  return words;
}

class BoardsimDriverReads : public BoardsimTool, public ::testing::WithParamInterface<DriverReads> {};

TEST_P(BoardsimDriverReads, WhatTheBoardFileSet) {
  std::vector<std::string> args = {"--board", BoardFile(GetParam().Board).string()};
  for (const std::string& call : GetParam().Calls) args.push_back(call);
  if (GetParam().Trace) args.push_back("--trace");
  GetParam().Check(RunJson(args));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoardsimDriverReads,
    ::testing::Values(
        DriverReads{"DefaultExtensionFans", "", {"--call", "GetFanSpeed 0x1804", "--call", "GetFanSpeed 0x1806",
                                                 "--call", "GetFanSpeed 0x1808"}, false,
                    [](const json& doc) {
                      std::vector<uint32_t> rpm;
                      for (const json& call : doc["calls"]) rpm.push_back(call["result"]);
                      EXPECT_EQ(rpm, (std::vector<uint32_t>{900, 950, 1000}));
                    }},
        DriverReads{"EcFanBank", "[ec.fan.0x0B]\n0x57 = 0x05\n0x58 = 0xDC\n",
                    {"--call", "GetFanSpeed 0x1806", "--call", "GetFanSpeed 0x1804"}, false,
                    [](const json& doc) {
                      EXPECT_EQ(doc["calls"][0]["result"], 1500);
                      EXPECT_EQ(doc["calls"][1]["result"], 900) << "another fan's bank is untouched";
                    }},
        DriverReads{"EcNeverReady", "[ec]\nmode = \"never_ready\"\n", {"--call", "GetTemperature 0x1830"}, false,
                    [](const json& doc) { EXPECT_EQ(doc["calls"][0]["result"], 0) << "no reading"; }},
        DriverReads{"EcEarlyResult", "[ec]\nmode = \"early_result\"\npolls = 3\n[ec.page0]\n0x3D = 0x2A\n",
                    {"--call", "GetTemperature 0x1830"}, false,
                    [](const json& doc) { EXPECT_EQ(doc["calls"][0]["result"], 420); }},
        DriverReads{"GraphicsDisabled", "[memory]\n0xF8000050 = 0x2\n", {}, false,
                    [](const json& doc) {
                      const json& item = CatalogueEntry(doc, kGraphicsFrequency);
                      EXPECT_EQ(item["flags"], 0x04000000) << item;
                      EXPECT_EQ(item["default"], 0);
                      EXPECT_EQ(doc["entry_changes"]["msr_writes"], json::array()) << "no mailbox command";
                    }},
        DriverReads{"GraphicsDefaultRatio", "[memory]\n0xFED15998 = 0x19\n", {}, false,
                    [](const json& doc) { EXPECT_EQ(CatalogueEntry(doc, kGraphicsFrequency)["default"], 24); }},
        DriverReads{"MailboxValues", "[cpu.mailbox]\nbusy_reads = 3\nvalues = { 1 = 0x1A, 3 = 0x1A }\n", {}, false,
                    [](const json& doc) { EXPECT_EQ(CatalogueEntry(doc, kGraphicsFrequency)["value"], 25); }},
        DriverReads{"MailboxStuck", "[cpu.mailbox]\nstuck = true\n", {}, false,
                    [](const json& doc) {
                      const json& item = CatalogueEntry(doc, kGraphicsFrequency);
                      EXPECT_EQ(item["flags"], 0x40000000) << item;
                      EXPECT_EQ(item["status"], StatusFailed);
                      EXPECT_EQ(item["value"], 0);
                    }},
        DriverReads{"HpetStopped", "[hpet]\nrunning = false\n", kDramSet, true,
                    [](const json& doc) {
                      const auto reads = CounterReads(doc);
                      EXPECT_EQ(reads.size(), 100u) << "the wait's whole bound";
                      for (const std::string& read : reads) EXPECT_EQ(read, "read64 [0xfed000f0] -> 0x0");
                    }},
        DriverReads{"HpetAbsent", "[hpet]\nabsent = true\n", kDramSet, true,
                    [](const json& doc) {
                      const auto reads = CounterReads(doc);
                      ASSERT_FALSE(reads.empty());
                      EXPECT_EQ(reads[0], "read64 [0xfed000f0] -> 0xffffffffffffffff");
                    }},
        DriverReads{"HpetPeriod", "[hpet]\nperiod = 1000000000\n", kDramSet, true,
                    [](const json& doc) { EXPECT_EQ(CounterReads(doc).size(), 2u) << "microsecond ticks end it soon"; }},
        DriverReads{"AcpiNoHpetTable", "[acpi]\nfault = \"no_hpet_table\"\n", kDramSet, true,
                    [](const json& doc) { EXPECT_TRUE(CounterReads(doc).empty()) << "no clock found to read"; }},
        DriverReads{"AcpiShortRsdt", "[acpi]\nfault = \"short_rsdt\"\n", kDramSet, true,
                    [](const json& doc) { EXPECT_TRUE(CounterReads(doc).empty()) << "an RSDT of no entry"; }},
        DriverReads{"AcpiZeroEntry", "[acpi]\nfault = \"zero_entry\"\n", kDramSet, true,
                    [](const json& doc) { EXPECT_TRUE(CounterReads(doc).empty()); }},
        DriverReads{"HpetTicksPerAccess", "[hpet]\nticks_per_access = 1\n", kDramSet, true,
                    [](const json& doc) {
                      const auto reads = CounterReads(doc);
                      ASSERT_GE(reads.size(), 2u);
                      EXPECT_NE(reads[0], reads[1]);
                      EXPECT_GT(reads.size(), 4u) << "a slower clock than the default board's waits longer";
                    }},
        DriverReads{"UsbWordAndBus", "[usb]\nword = 0x00C8A000\nbus = 5\n", kUsbSet, false,
                    [](const json& doc) {
                      EXPECT_EQ(MailboxWords(doc, 0xF8500000),
                                (std::vector<uint64_t>{0x10440, 0, 0x10423, 0x00C8A003}));
                    }},
        DriverReads{"UsbStuck", "[usb]\nmode = \"stuck\"\n", kUsbSet, false,
                    [](const json& doc) { EXPECT_EQ(doc["changes"]["mmio_writes"], json::array()); }},
        DriverReads{"UsbNeverAnswers", "[usb]\nmode = \"never_answers\"\n", kUsbSet, false,
                    [](const json& doc) {
                      EXPECT_EQ(MailboxWords(doc, 0xF8200000), (std::vector<uint64_t>{0x10440, 0})) << "no write after";
                    }},
        DriverReads{"UsbSlow", "[usb]\nmode = \"slow\"\nlatency = 3\n", kUsbSet, false,
                    [](const json& doc) {
                      EXPECT_EQ(MailboxWords(doc, 0xF8200000),
                                (std::vector<uint64_t>{0x10440, 0, 0x10423, 0x00C8A013}));
                    }},
        DriverReads{"UsbAbsent", "[usb]\nmode = \"absent\"\n", kUsbSet, false,
                    [](const json& doc) { EXPECT_EQ(doc["changes"]["mmio_writes"], json::array()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
