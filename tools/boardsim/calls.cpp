// Parsing of the --call strings, table-driven: each operation lists its
// positional arguments and the named options it accepts.
#include "tools/boardsim/calls.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "core/item.h"
#include "core/protocol.h"

namespace boardsim {

namespace {

// Turns a command-line string into a Call by splitting it on whitespace, finding the first word in
// kOperations and letting that row decide which argument, value and options may follow. Number
// does the conversions, and input that does not fit ends in a UsageError. The second half is a
// constant sensor table, checked against the protocol's code arrays at compile time. FindSensor
// looks a code up in it, and Decode combines the result with a raw 32-bit answer into a value, a
// unit and, where one applies, the reason why it is no reading.
enum class Arg { None, Code, Word, Byte, ItemId };

struct OperationInfo {
  const char* Name;
  Operation Op;
  Arg Argument;
  bool TakesValue;      // Set's VALUE, after the ItemId
  const char* Options;  // named options accepted, space-separated
};

// A new option name here also needs its own branch in ParseCall, because the last branches there
// take whatever is left to be block=.
constexpr OperationInfo kOperations[] = {
    {"GetTemperature", Operation::GetTemperature, Arg::Code, false, ""},
    {"GetVoltage", Operation::GetVoltage, Arg::Code, false, ""},
    {"GetFanSpeed", Operation::GetFanSpeed, Arg::Code, false, ""},
    {"SetTurboProfile", Operation::SetTurboProfile, Arg::Word, false, ""},
    {"GetTurboProfile", Operation::GetTurboProfile, Arg::None, false, ""},
    {"EchoByte", Operation::EchoByte, Arg::Byte, false, ""},
    {"Get", Operation::Get, Arg::ItemId, false, "value block blocksize status"},
    {"Set", Operation::Set, Arg::ItemId, true, "flags block blocksize status"},
    {"Load", Operation::Load, Arg::None, false, ""},
};

struct ArgInfo {
  const char* What;
  uint64_t Max;
};

// What goes into the error messages and Max is an inclusive limit. ParseCall does not ask for
// Arg::None, so the default serves Word.
ArgInfo Describe(Arg arg) {
  switch (arg) {
    case Arg::Code: return {"sensor code", 0xFFFF};
    case Arg::Byte: return {"byte", 0xFF};
    case Arg::ItemId: return {"ItemId", 0xFFFFFFFF};
    default: return {"word", 0xFFFFFFFF};
  }
}

[[noreturn]] void Fail(const std::string& call, const std::string& what) {
  throw UsageError("call \"" + call + "\": " + what);
}

// Hex or decimal; a request value may also be a negative decimal, taken as
// its 32-bit two's-complement pattern.
uint32_t Number(const std::string& call, const std::string& text, const char* what, uint64_t max,
                bool allowNegative = false) {
  std::string_view digits = text;
  // A lone "-" is not counted as negative; it goes on to from_chars, which finds no digits in it.
  const bool negative = allowNegative && digits.size() > 1 && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  // The length test leaves a bare "0x" decimal, so parsing stops at the x and the text is
  // malformed. A negative number skips this step, which rejects "-0x10" the same way.
  if (!negative && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Parsing must reach the end of the text, so "12abc" fails. Overflow is let through here because
  // from_chars still consumes all the digits; the next check then reports it as out of range
  // instead of malformed.
  if (digits.empty() || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range))
    Fail(call, std::string("malformed number '") + text + "' for the " + what + " (write hex as 0x1F or decimal)");
  // For a negative number value holds the magnitude, which may go up to 0x80000000, the lowest
  // 32-bit integer.
  if (error == std::errc::result_out_of_range || (negative ? value > 0x80000000u : value > max))
    Fail(call, std::string(what) + " '" + text + "' is out of range (at most " + Hex(max) + ")");
  // The subtraction wraps in 64 bits and the cast keeps the low half: "-3000" becomes 0xFFFFF448.
  return negative ? static_cast<uint32_t>(0 - value) : static_cast<uint32_t>(value);
}

// Returns at least one word. An empty piece, as in "1,,2", "1," or an empty list, reaches Number
// as empty text and fails.
std::vector<uint32_t> Words(const std::string& call, const std::string& list) {
  std::vector<uint32_t> words;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    // On the last piece comma is npos, so the count is huge and substr stops at the end of the
    // list.
    words.push_back(Number(call, list.substr(start, comma - start), "block word", 0xFFFFFFFF, true));
    if (comma == std::string::npos) return words;
    start = comma + 1;
  }
}

// Compares whole names, so "block" does not pass for "blocksize", and the empty name in "=5"
// matches nothing.
bool Accepts(const OperationInfo& info, const std::string& option) {
  std::istringstream names(info.Options);
  for (std::string name; names >> name;)
    if (name == option) return true;
  return false;
}

}  // namespace

std::optional<SensorKind> SensorKindOf(Operation op) {
  switch (op) {
    case Operation::GetTemperature: return SensorKind::Temperature;
    case Operation::GetVoltage: return SensorKind::Voltage;
    case Operation::GetFanSpeed: return SensorKind::FanSpeed;
    default: return std::nullopt;
  }
}

bool IsItemCall(Operation op) { return op == Operation::Get || op == Operation::Set; }

Call ParseCall(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) throw UsageError("empty call (see --help for the calls)");

  const OperationInfo* info = nullptr;
  for (const OperationInfo& candidate : kOperations)
    if (words[0] == candidate.Name) info = &candidate;
  if (!info) {
    std::string known;
    for (const OperationInfo& candidate : kOperations)
      known += (known.empty() ? "" : ", ") + std::string(candidate.Name);
    Fail(text, "unknown call '" + words[0] + "' (calls: " + known + ")");
  }

  Call call;
  call.Text = text;
  call.Op = info->Op;
  // Stored before the options are read, so that flags= replaces it, even with 0.
  if (call.Op == Operation::Set) call.Flags = StoreFlag;
  size_t next = 1;
  // Takes the next word and advances next. A word with '=' is left alone, so "Set 5 flags=1" is
  // reported as lacking its value and not as a malformed number. The reference stays valid because
  // words no longer grows.
  auto positional = [&](const char* what) -> const std::string& {
    if (next >= words.size() || words[next].find('=') != std::string::npos)
      Fail(text, std::string(info->Name) + " needs its " + what);
    return words[next++];
  };
  if (info->Argument != Arg::None) {
    const ArgInfo arg = Describe(info->Argument);
    call.Argument = Number(text, positional(arg.What), arg.What, arg.Max);
  }
  if (info->TakesValue) call.Value = Number(text, positional("value"), "value", 0xFFFFFFFF, true);

  std::vector<std::string> seen;
  for (; next < words.size(); ++next) {
    const std::string& word = words[next];
    const size_t equals = word.find('=');
    const std::string option = word.substr(0, equals);
    // Catches surplus positional words as well as unknown options: without '=' the whole word is
    // the option.
    if (equals == std::string::npos || !Accepts(*info, option)) {
      std::string accepted;
      std::istringstream names(info->Options);
      for (std::string name; names >> name;) accepted += (accepted.empty() ? "" : ", ") + name + "=";
      Fail(text, "unexpected argument '" + word + "' (" + info->Name +
                     (accepted.empty() ? " takes no more arguments)" : " takes only " + accepted + " after that)"));
    }
    // A repeated option is an error; neither the first nor the last one wins.
    for (const std::string& earlier : seen)
      if (earlier == option) Fail(text, option + "= given twice");
    seen.push_back(option);
    const std::string value = word.substr(equals + 1);
    // Accepts has already limited the names, so what reaches the last two branches is block=. With
    // "none" Block stays empty and NullBlock tells it apart from a call without block=.
    if (option == "value")
      call.Value = Number(text, value, "value", 0xFFFFFFFF, true);
    else if (option == "flags")
      call.Flags = Number(text, value, "flags", 0xFFFFFFFF);
    else if (option == "blocksize")
      call.BlockSize = Number(text, value, "block size", kMaxBlockSize);
    else if (option == "status")
      call.Status = Number(text, value, "status", 0xFFFFFFFF);
    else if (value == "none")
      call.NullBlock = true;
    else
      call.Block = Words(text, value);
  }
  return call;
}

// Code, item and whether the sensor is read through the EC (the four EC
// temperatures, the standby voltage and the EC fans).
constexpr Sensor kSensorTable[24] = {
    {"CPU", 0x17F8, SensorKind::Temperature, 0x06030012, false},
    {"MotherBoard", 0x17FA, SensorKind::Temperature, 0x06030014, false},
    {"T_Sensor", 0x1830, SensorKind::Temperature, 0x06030030, true},
    {"EXT_Sensor1", 0x192D, SensorKind::Temperature, 0x06030032, true},
    {"EXT_Sensor2", 0x192F, SensorKind::Temperature, 0x06030034, true},
    {"EXT_Sensor3", 0x1931, SensorKind::Temperature, 0x06030036, true},
    {"CPU Core Voltage", 0x180C, SensorKind::Voltage, 0x06020011, false},
    {"+3.3V", 0x180E, SensorKind::Voltage, 0x06020063, false},
    {"+5V", 0x1810, SensorKind::Voltage, 0x06020062, false},
    {"+12V", 0x1812, SensorKind::Voltage, 0x06020061, false},
    {"PCH Core Voltage", 0x1814, SensorKind::Voltage, 0x06020070, false},
    {"CPU Graphics Voltage", 0x1817, SensorKind::Voltage, 0x06020072, false},
    {"CPU System Agent Voltage", 0x181A, SensorKind::Voltage, 0x06020065, false},
    {"CPU VCCIO Voltage", 0x181D, SensorKind::Voltage, 0x0602006D, false},
    {"DRAM Voltage", 0x181F, SensorKind::Voltage, 0x0602006E, false},
    {"CPU Standby Voltage", 0x1828, SensorKind::Voltage, 0x06020071, true},
    {"CPU fan", 0x17FC, SensorKind::FanSpeed, 0x06040013, false},
    {"Chassis fan 1", 0x17FE, SensorKind::FanSpeed, 0x06040073, false},
    {"Chassis fan 2", 0x1800, SensorKind::FanSpeed, 0x06040083, false},
    {"CPU_OPT", 0x1802, SensorKind::FanSpeed, 0x06040023, true},
    {"Extension fan 1", 0x1804, SensorKind::FanSpeed, 0x060400E2, true},
    {"Extension fan 2", 0x1806, SensorKind::FanSpeed, 0x060400E3, true},
    {"Extension fan 3", 0x1808, SensorKind::FanSpeed, 0x060400E4, true},
    {"AIO PUMP", 0x180A, SensorKind::FanSpeed, 0x060400A3, false},
};
// The constexpr table has internal linkage; this reference makes it available to other sources
// while the checks below can read it at compile time.
const Sensor (&kSensors)[24] = kSensorTable;

// The codes and items are the driver's own, in the protocol's table order.
template <size_t N>
constexpr bool MatchesTheProtocol(const SensorCode (&codes)[N], size_t first, SensorKind kind) {
  // Compares position by position, so reordering rows within a kind breaks the build even if the
  // set of codes is unchanged.
  for (size_t i = 0; i < N; ++i) {
    const Sensor& sensor = kSensorTable[first + i];
    if (sensor.Code != codes[i].Code || sensor.ItemId != codes[i].Id || sensor.Kind != kind) return false;
  }
  return true;
}
// The kinds lie in runs starting at 0, 6 and 16; adding or removing a row moves the later starts.
static_assert(MatchesTheProtocol(kTemperatureCodes, 0, SensorKind::Temperature));
static_assert(MatchesTheProtocol(kVoltageCodes, 6, SensorKind::Voltage));
static_assert(MatchesTheProtocol(kFanSpeedCodes, 16, SensorKind::FanSpeed));

// The kind has to match too: 0x17FC is a fan code, so asking for it as a temperature gives null,
// which Decode reports as NoSensor.
const Sensor* FindSensor(SensorKind kind, uint16_t code) {
  for (const Sensor& sensor : kSensors)
    if (sensor.Kind == kind && sensor.Code == code) return &sensor;
  return nullptr;
}

// Value is filled in even when Missing is set, so a caller must look at Missing before using it.
Reading Decode(SensorKind kind, const Sensor* sensor, bool built, uint32_t answer) {
  constexpr uint32_t kAbsentTemperature = static_cast<uint32_t>(-3000);
  Reading reading{static_cast<double>(answer), "RPM", std::nullopt};
  // The signed cast comes before the division: 0xFFFFFFCE is -50 and gives -5.0, where the
  // unsigned value would give 429496724.6.
  if (kind == SensorKind::Temperature) reading = {static_cast<int32_t>(answer) / 10.0, "C", std::nullopt};
  if (kind == SensorKind::Voltage) reading.Unit = "mV";
  // The first reason that fits wins. A missing or unbuilt sensor also answers 0, so those tests
  // come before the ones on the answer. An EC fan at 0 becomes NoAnswer, the CPU fan at 0 becomes
  // Stopped, and 0 from a temperature or voltage not read through the EC stays a reading.
  if (!sensor)
    reading.Missing = NoReading::NoSensor;
  else if (!built)
    reading.Missing = NoReading::NotBuilt;
  else if (kind == SensorKind::Temperature && sensor->ThroughEc && answer == kAbsentTemperature)
    reading.Missing = NoReading::Absent;
  else if (sensor->ThroughEc && answer == 0)
    reading.Missing = NoReading::NoAnswer;
  else if (kind == SensorKind::FanSpeed && answer == 0)
    reading.Missing = NoReading::Stopped;
  return reading;
}

const char* NoReadingKey(NoReading why) {
  switch (why) {
    case NoReading::NoSensor: return "no_sensor";
    case NoReading::NotBuilt: return "not_built";
    case NoReading::Absent: return "absent";
    case NoReading::NoAnswer: return "no_answer";
    // Covers Stopped; a new NoReading value would also come out as this until it gets a case.
    default: return "stopped";
  }
}

const char* NoReadingText(NoReading why) {
  switch (why) {
    case NoReading::NoSensor: return "no sensor has this code";
    case NoReading::NotBuilt: return "the sensor's item was not built";
    case NoReading::Absent: return "sensor or extension card absent";
    case NoReading::NoAnswer: return "the EC did not answer, or the sensor reads 0";
    default: return "stopped or absent";
  }
}

std::string StatusName(uint32_t status) {
  switch (status) {
    case StatusFailed: return "failed";
    case StatusOk: return "ok";
    case StatusUnsupported: return "unsupported";
    case StatusOkDefault: return "ok, default";
    default: return "unknown status";
  }
}

std::string Hex(uint64_t value, int digits) {
  // Room for "0x", 21 digits and the terminator; a 64-bit value needs at most 16 digits, so only a
  // larger digits argument would be cut off.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace boardsim
