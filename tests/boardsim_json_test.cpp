// boardsim's JSON document as scripts read it: sensor answers decoded with
// their no-reading markers, each call's own changes, trace entries as typed
// objects, and the README's table of every key and its jq examples.
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/boardsim_fixture.h"

namespace {

using namespace boardsim_test;

// A sensor answer raw, decoded, and marked where it stands for no reading;
// the text output tells the same in words.
struct ReadingCase {
  const char* Name;
  // Written to board.toml in the fixture's own directory, then passed to the tool with --board.
  const char* Board;
  // One --call argument; the text output echoes it, so it must be spelled exactly as both outputs
  // show it.
  const char* Call;
  const char* Json;  // the call's entry without its changes
  const char* Text;  // the call's line
};

// googletest finds this by argument-dependent lookup. Without it a parameter is printed as raw
// bytes, which here are pointers that can differ from run to run.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.Name; }

// The fixture already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base. Each case gets its own object and so its own
// temporary directory.
class BoardsimReadings : public BoardsimTool, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(BoardsimReadings, AreDecodedAndMarked) {
  const std::vector<std::string> args = {"--board", BoardFile(GetParam().Board).string(), "--call", GetParam().Call};
  // RunJson takes the arguments by value, so its --json does not stay in args and the second run
  // below prints text.
  const json doc = RunJson(args);
  EXPECT_EQ(Answers(doc["calls"])[0], json::parse(GetParam().Json)) << doc["calls"][0].dump();
  const ToolRun text = Run(args);
  // The line break and indent in front and the line break behind pin the whole line; a match
  // inside a longer line does not count.
  EXPECT_NE(text.Out.find(std::string("\n  ") + GetParam().Call + " -> " + GetParam().Text + "\n"), std::string::npos)
      << text.Out;
}

// Results are the raw 32 bits, temperatures in tenths of a degree: 4294967286 is 2^32 - 10, so -10
// and -1.0 C. 4294964296 is -3000, the -300.0 C marker, expected for EC byte 0xD8 instead of the
// -40 it holds as a signed byte. The fan pair 0x00, 0xA4 makes 164, yet the expected answer is 0,
// marked "stopped".
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardsimReadings,
    ::testing::Values(
        ReadingCase{"NegativeTemperature", "[ec.page0]\n0x3D = 0xFF\n", "GetTemperature 0x1830",
                    R"({"call": "GetTemperature 0x1830", "result": 4294967286, "reading": -1.0, "unit": "C",
                        "no_reading": null})",
                    "0xFFFFFFF6 (-1.0 C, T_Sensor)"},
        ReadingCase{"EcByteOutOfRange", "[ec.page0]\n0x3D = 0xD8\n", "GetTemperature 0x1830",
                    R"({"call": "GetTemperature 0x1830", "result": 4294964296, "reading": -300.0, "unit": "C",
                        "no_reading": "absent"})",
                    "0xFFFFF448 (no reading (-300.0 C): sensor or extension card absent, T_Sensor)"},
        ReadingCase{"ExtensionCardAbsent", "[variables.EXTFanCard]\nbytes = { 0 = 0 }\n", "GetTemperature 0x192D",
                    R"({"call": "GetTemperature 0x192D", "result": 4294964296, "reading": -300.0, "unit": "C",
                        "no_reading": "absent"})",
                    "0xFFFFF448 (no reading (-300.0 C): sensor or extension card absent, EXT_Sensor1)"},
        ReadingCase{"CodeOfNoSensor", "", "GetTemperature 0x1234",
                    R"({"call": "GetTemperature 0x1234", "result": 0, "reading": 0.0, "unit": "C",
                        "no_reading": "no_sensor"})",
                    "0x00000000 (no reading: no sensor has this code)"},
        ReadingCase{"CodeOfAnotherOperation", "", "GetVoltage 0x17F8",
                    R"({"call": "GetVoltage 0x17F8", "result": 0, "reading": 0, "unit": "mV",
                        "no_reading": "no_sensor"})",
                    "0x00000000 (no reading: no sensor has this code)"},
        ReadingCase{"FanBelowTheCountFloor", "[hwm]\n0x3C = 0x00\n0x3D = 0xA4\n", "GetFanSpeed 0x17FC",
                    R"({"call": "GetFanSpeed 0x17FC", "result": 0, "reading": 0, "unit": "RPM",
                        "no_reading": "stopped"})",
                    "0x00000000 (no reading (0 RPM): stopped or absent, CPU fan)"},
        ReadingCase{"EcNeverAnswers", "[ec]\nmode = \"never_ready\"\n", "GetFanSpeed 0x1802",
                    R"({"call": "GetFanSpeed 0x1802", "result": 0, "reading": 0, "unit": "RPM",
                        "no_reading": "no_answer"})",
                    "0x00000000 (no reading (0 RPM): the EC did not answer, or the sensor reads 0, CPU_OPT)"},
        ReadingCase{"StandbyVoltageOfADeadEc", "[ec]\nmode = \"stuck\"\n", "GetVoltage 0x1828",
                    R"({"call": "GetVoltage 0x1828", "result": 0, "reading": 0, "unit": "mV",
                        "no_reading": "no_answer"})",
                    "0x00000000 (no reading (0 mV): the EC did not answer, or the sensor reads 0, CPU Standby Voltage)"},
        ReadingCase{"Voltage", "", "GetVoltage 0x1812",
                    R"({"call": "GetVoltage 0x1812", "result": 12000, "reading": 12000, "unit": "mV",
                        "no_reading": null})",
                    "0x00002EE0 (12000 mV, +12V)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each call carries what it changed itself, and shows it under its line;
// the top-level changes are what all of them changed together.
TEST_F(BoardsimTool, EachCallCarriesItsOwnChanges) {
  // The first call changes only a variable, the second only hardware, the third nothing, so a
  // change credited to the wrong call shows up.
  const std::vector<std::string> args = {"--call", "Set 0x00070007 0", "--call",
                                         "Set 0x040D002B 0 block=0x04070070,0x06030012,0xFFFFFFFF", "--call",
                                         "EchoByte 1"};
  const json doc = RunJson(args);
  const json& calls = doc["calls"];
  // Must stop the test on failure: indexing a const json array past its end is undefined
  // behaviour.
  ASSERT_EQ(calls.size(), 3u);
  // Offset 1268 is 0x4F4, the Setup[0x04F4] of the text output checked below.
  const json setup = json::parse(R"([{"name": "Setup", "offset": 1268, "old": 1, "new": 0}])");
  EXPECT_EQ(calls[0]["changes"]["variables"], setup);
  EXPECT_EQ(calls[0]["changes"]["ec"], json::array());
  EXPECT_EQ(calls[1]["changes"]["variables"], json::array());
  EXPECT_EQ(calls[1]["changes"]["ec"].size(), 3u) << calls[1]["changes"].dump();
  EXPECT_EQ(calls[1]["changes"]["hwm_banks"].size(), 2u) << calls[1]["changes"].dump();
  // The whole object is compared, so a call that changes nothing must still carry every key, with
  // empty arrays and zero port counts.
  EXPECT_EQ(calls[2]["changes"], json::parse(R"({"variables": [], "ec": [], "cmos": [], "superio": [],
    "hwm_banks": [], "msr_writes": [], "mmio_writes": [], "ports": {"reads": 0, "writes": 0}})"));
  // Nothing was changed twice, so the whole is the parts put together.
  EXPECT_EQ(doc["changes"]["variables"], setup);
  EXPECT_EQ(doc["changes"]["ec"], calls[1]["changes"]["ec"]);
  EXPECT_EQ(doc["changes"]["hwm_banks"], calls[1]["changes"]["hwm_banks"]);
  // The third call is left out of the sum because its counts were just checked to be zero.
  // DriverEntry's own port accesses are counted under entry_changes, not here.
  for (const char* count : {"reads", "writes"})
    EXPECT_EQ(doc["changes"]["ports"][count], calls[0]["changes"]["ports"][count].get<uint64_t>() +
                                                  calls[1]["changes"]["ports"][count].get<uint64_t>());

  const ToolRun text = Run(args);
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  // The next call's line must follow the variable directly, so kinds of state that did not change
  // are not listed under a call.
  EXPECT_NE(text.Out.find("[P State Control, VariableItem]\n"
                          "      Variables:\n"
                          "        Setup[0x04F4]: 0x01 -> 0x00\n"
                          "  Set 0x040D002B"),
            std::string::npos)
      << text.Out;
  // A blank line right after the answer shows that an unchanged board adds nothing under the call.
  EXPECT_NE(text.Out.find("\n  EchoByte 1 -> 1 (0x01)\n\nChanges by DriverEntry\n"), std::string::npos) << text.Out;
}

// A trace entry's typed fields, found by its line; "text" is that line.
struct TraceCase {
  const char* Name;
  // Must equal the entry's "text" exactly, including the double spaces that align the columns.
  const char* Line;
  // The entry without its "text"; the test adds that from Line.
  const char* Json;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.Name; }

class BoardsimTraceEntries : public BoardsimTool, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(BoardsimTraceEntries, CarryTypedFields) {
  // Every case runs this same command. DriverEntry supplies the mailbox write, the temperature the
  // EC read at 0x3D, the first Set the fan-bank and monitor accesses, and the last Set the
  // GetVariable call.
  const json doc = RunJson({"--trace", "--call", "GetTemperature 0x1830", "--call",
                            "Set 0x040D002B 0 block=0x04070070,0x06030012,0xFFFFFFFF", "--call", "Set 0x00070008 1"});
  std::vector<json> found;
  auto look = [&](const json& trace) {
    for (const json& entry : trace)
      if (entry["text"] == GetParam().Line) found.push_back(entry);
  };
  // The entry trace is searched before the calls, so found[0] is the earliest entry with that
  // line.
  look(doc["entry_trace"]);
  for (const json& call : doc["calls"]) look(call["trace"]);
  // Stops here when nothing matched, since found[0] of an empty vector is undefined.
  ASSERT_FALSE(found.empty()) << GetParam().Line;
  json expected = json::parse(GetParam().Json);
  expected["text"] = GetParam().Line;
  // Equality of whole objects rejects a surplus field as well as a missing one. Only the first
  // match is compared; a line such as the read of port 0x0066 occurs many times.
  EXPECT_EQ(found[0], expected) << found[0].dump();
}

// Ports, addresses and MSR numbers are JSON numbers, so they appear in decimal: 0x66 is 102, 0x296
// is 662, 0xF8000050 is 4160749648. Values are hex strings padded to the access width, so the
// four-byte 0x241 becomes "0x00000241". In the bank select, hwm_bank is the bank just selected and
// hwm_register 78 is 0x4E.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BoardsimTraceEntries,
    ::testing::Values(
        TraceCase{"PortRead", "in8   port 0x0066 -> 0x00",
                  R"({"kind": "port", "direction": "read", "width": 1, "port": 102, "value": "0x00"})"},
        TraceCase{"EcRead", "EC read page 0 [0x3D] -> 0x21",
                  R"({"kind": "ec", "direction": "read", "page": 0, "address": 61, "value": "0x21"})"},
        TraceCase{"EcWriteToAFanBank", "EC write page 0 [0x44] <- 0x0B",
                  R"({"kind": "ec", "direction": "write", "page": 0, "address": 68, "value": "0x0B", "fan": 1})"},
        TraceCase{"MonitorBankSelect", "out8  port 0x0296 <- 0x01  [bank select: bank 1]",
                  R"({"kind": "port", "direction": "write", "width": 1, "port": 662, "value": "0x01",
                      "hwm_register": 78, "hwm_bank": 1})"},
        TraceCase{"MonitorRegister", "in8   port 0x0296 -> 0x00  [bank 1 register 0x00]",
                  R"({"kind": "port", "direction": "read", "width": 1, "port": 662, "value": "0x00",
                      "hwm_bank": 1, "hwm_register": 0})"},
        TraceCase{"MailboxWrite", "wrmsr 0x150 <- 0x8000010100000000",
                  R"({"kind": "msr", "direction": "write", "width": 8, "msr": 336, "value": "0x8000010100000000"})"},
        TraceCase{"MemoryRead", "read32 [0xf8000050] -> 0x241",
                  R"({"kind": "memory", "direction": "read", "width": 4, "address": 4160749648,
                      "value": "0x00000241"})"},
        TraceCase{"FirmwareCall", "call  GetVariable(Setup, size 65536) -> EFI_SUCCESS, size 4352",
                  R"({"kind": "firmware", "service": "GetVariable", "status": "EFI_SUCCESS",
                      "call": "GetVariable(Setup, size 65536) -> EFI_SUCCESS, size 4352"})"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The README, beside this file's directory.
std::string Readme() {
  // A file that cannot be opened gives an empty string rather than an error, so each test using it
  // also checks that it found enough content.
  std::ifstream in(fs::path(__FILE__).parent_path().parent_path() / "README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --help names every section and every named key of the README's board-file
// example, so the two lists cannot drift apart.
TEST_F(BoardsimTool, HelpNamesEveryBoardFileSectionAndKeyOfTheReadme) {
  const ToolRun help = Run({"--help"});
  ASSERT_EQ(help.ExitCode, 0);
  std::istringstream readme(Readme());
  std::string line;
  // Skips to the start of the example, leaving its [hwm] line in line for the loop below to handle
  // first.
  while (std::getline(readme, line) && line.rfind("    [hwm]", 0) != 0) {
  }
  std::set<std::string> sections, keys;
  // A section counts by its first part only, so [ec.page0] and [ec.fan.0x0A] both give "ec".
  // Register keys such as 0x3D start with a digit and are not taken as named keys.
  const std::regex section(R"(^    \[([a-z]+)[^\]]*\])"), key(R"(^    ([a-z_]+) = )");
  // The first blank line ends the example, so sections placed after one would go unchecked.
  for (; !line.empty(); std::getline(readme, line)) {
    std::smatch m;
    // No closing bracket is stored, so help text showing only a dotted form such as [ec.page0]
    // still matches "[ec".
    if (std::regex_search(line, m, section)) sections.insert("[" + m[1].str());
    if (std::regex_search(line, m, key)) keys.insert(m[1].str() + " = ");
  }
  // Also guards against an empty scan, which would let the loop below pass without checking
  // anything. A section added to the example needs this number raised.
  EXPECT_EQ(sections.size(), 10u) << "the README's board-file example names every section";
  // Pointers, because an initializer list of the sets themselves would copy them.
  for (const std::set<std::string>* names : {&sections, &keys})
    for (const std::string& name : *names) EXPECT_NE(help.Out.find(name), std::string::npos) << name;
}

// Every key path of a document: "calls[].trace[].kind" for a key of an
// object inside arrays.
void KeyPaths(const json& value, const std::string& path, std::set<std::string>& paths) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      const std::string inner = path.empty() ? key : path + "." + key;
      // Recorded whatever the value is, so a null or an empty array still counts as a key. The
      // keys of an array's elements appear only if it has elements.
      paths.insert(inner);
      KeyPaths(member, inner, paths);
    }
  } else if (value.is_array()) {
    // The index is dropped, so all elements share one path: {"calls": [{"trace": []}]} gives
    // "calls" and "calls[].trace".
    for (const json& element : value) KeyPaths(element, path + "[]", paths);
  }
}

// The keys of entry_changes and of each call's changes are those of
// changes; entry_trace's are those of a call's trace.
std::string SharedShape(std::string path) {
  // Each prefix ends in a dot, so only the keys inside are mapped: "calls[].changes.ec[].page"
  // becomes "changes.ec[].page", while "entry_changes" itself stays and needs its own row.
  for (const auto& [prefix, shape] : std::array<std::pair<std::string, std::string>, 3>{
           {{"entry_changes.", "changes."}, {"calls[].changes.", "changes."}, {"entry_trace[].", "calls[].trace[]."}}})
    if (path.rfind(prefix, 0) == 0) return shape + path.substr(prefix.size());
  return path;
}

// Each key the tool emits, on a survey and on calls that change every kind
// of board state, has its row in the README's table.
TEST_F(BoardsimTool, EveryJsonKeyIsInTheReadmeTable) {
  std::set<std::string> documented;
  // Three columns, the key in backticks. The key may hold only lower-case letters, underscores,
  // dots and brackets; the last column may itself contain a bar.
  const std::regex row(R"(^\| `([a-z_\[\].]+)` \| [^|]+ \| .+ \|$)");
  for (const std::string& line : Lines(Readme()))
    if (std::smatch m; std::regex_match(line, m, row)) {
      EXPECT_TRUE(documented.insert(m[1]).second) << m[1] << " has two rows";
    }
  ASSERT_GT(documented.size(), 50u) << "the README's key table was not found";

  std::set<std::string> emitted;
  KeyPaths(RunJson({"--trace"}), "", emitted);
  // With --call the tool runs the listed calls in place of the survey, so both runs are needed to
  // gather the keys.
  KeyPaths(RunJson({"--trace", "--call", "Set 0x03020032 30 flags=3", "--call",
                    "Set 0x040D002B 0 block=0x04070070,0x06030012,0xFFFFFFFF", "--call", "Set 0x11060013 1 flags=3",
                    "--call", "Set 0x00070007 0", "--call", "Set 0x0300FF13 5 flags=3", "--call", "SetTurboProfile 1",
                    "--call", "Load"}),
           "", emitted);
  // Checks one direction only: a row for a key that these runs never emit passes.
  for (const std::string& path : emitted) EXPECT_EQ(documented.count(SharedShape(path)), 1u) << path;
  // These keys sit inside array elements or depend on the kind of call, so their presence proves
  // that the runs above really reached those cases.
  for (const char* key : {"changes.superio[].ldn", "changes.cmos[].index", "calls[].trace[].leaf",
                          "calls[].trace[].service", "calls[].no_reading", "changes.mmio_writes[].value_hex"})
    EXPECT_EQ(emitted.count(key), 1u) << key << " was not among the keys these runs emitted";
}

// The README's jq examples, run as written from the source directory with
// this build's boardsim.
TEST_F(BoardsimTool, ReadmeJqExamplesRun) {
  if (std::system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed (scripts/install-deps)";
  const std::string prefix = "    build/default/tools/boardsim/boardsim ";
  size_t examples = 0;
  for (const std::string& line : Lines(Readme())) {
    // An example has to fit on one line, since each line is run by itself.
    if (line.rfind(prefix, 0) != 0 || line.find("| jq ") == std::string::npos) continue;
    ++examples;
    // The rest of the line goes in unquoted so that its own quotes and pipe work. pipefail makes a
    // boardsim failure count even if jq succeeds. The redirection belongs to the last command of
    // the pipeline, so the file holds its output and messages.
    const std::string command = "set -o pipefail; " + Quote(BoardsimPath().string()) + " " + line.substr(prefix.size()) +
                                " >" + Quote((dir / "out").string()) + " 2>&1";
    // std::system uses sh, which may not know pipefail, hence bash. Quote escapes the single
    // quotes already in the command, so it reaches bash as one argument.
    EXPECT_EQ(std::system(("bash -c " + Quote(command)).c_str()), 0) << line;
    std::ostringstream out;
    out << std::ifstream(dir / "out").rdbuf();
    // A jq filter that selects nothing can still exit 0, so the exit code alone would not show an
    // example that no longer finds its keys.
    EXPECT_FALSE(out.str().empty()) << line;
    EXPECT_EQ(out.str().find("error"), std::string::npos) << line << "\n" << out.str();
  }
  // Fails if the README's command prefix changes and the loop no longer recognises the examples.
  EXPECT_GE(examples, 3u);
}

}  // namespace
