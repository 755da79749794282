// The calls boardsim makes on a loaded driver, as a user writes them on the
// command line ("GetTemperature 0x17F8", "Set 0x00070007 0 flags=1"), and
// the protocol's sensors by code, for the readings table.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace boardsim {

// Input that boardsim cannot use; the message says what was wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Operation {
  GetTemperature,
  GetVoltage,
  GetFanSpeed,
  SetTurboProfile,
  GetTurboProfile,
  EchoByte,
  Get,
  Set,
  Load
};

bool IsItemCall(Operation op);

struct Call {
  std::string Text;
  Operation Op = Operation::Load;
  uint32_t Argument = 0;  // sensor code, request word, byte or ItemId
  uint32_t Value = 0;     // the request's Value, for Get and Set
  uint32_t Flags = 0;
  std::vector<uint32_t> Block;
  bool NullBlock = false;               // block=none: the request's Block is null
  std::optional<uint32_t> BlockSize;    // the request's incoming BlockSize
  std::optional<uint32_t> Status;       // the request's Status before the call
};

// The largest blocksize= a call takes: boardsim hands over a block at least
// that large, so an item that trusts BlockSize reads only what it was given.
inline constexpr uint32_t kMaxBlockSize = 0x100000;

// Grammar, one call per string:
//   GetTemperature CODE | GetVoltage CODE | GetFanSpeed CODE
//   SetTurboProfile WORD | GetTurboProfile | EchoByte BYTE
//   Get ITEMID [value=V] [block=W,W,...|none] [blocksize=N] [status=S]
//   Set ITEMID VALUE [flags=F] [block=W,W,...|none] [blocksize=N] [status=S]
//     (flags default to StoreFlag; block=none hands over a null Block)
//   Load
// Numbers are hex (0x17F8) or decimal; a request value may be a negative decimal.
Call ParseCall(const std::string& text);

enum class SensorKind { Temperature, Voltage, FanSpeed };

// The kind of sensor a protocol operation reads; none for the others.
std::optional<SensorKind> SensorKindOf(Operation op);

struct Sensor {
  const char* Name;
  uint16_t Code;
  SensorKind Kind;
  uint32_t ItemId;      // the item whose Get answers the code
  bool ThroughEc;       // an EC temperature's -300.0 C, and 0 from any of them, stand for no reading
};

// Every code BoardItemProtocol answers, in the protocol's table order.
extern const Sensor (&kSensors)[24];
const Sensor* FindSensor(SensorKind kind, uint16_t code);

// Why an answer of a sensor operation is no reading, though it looks like one.
enum class NoReading {
  NoSensor,  // no sensor of the operation has the code: the answer is 0
  NotBuilt,  // the sensor's item was not built: the answer is 0
  Absent,    // -300.0 C: the EC's byte is out of range, or the extension card is absent
  Stopped,   // 0 RPM from the monitor window: a count below 165
  NoAnswer,  // 0 from a sensor read through the EC: the controller did not answer (a
             // sensor at 0, an EC fan below 165 counts or its card absent answer the same)
};

// A sensor answer decoded: temperatures are signed tenths of a degree.
struct Reading {
  double Value;
  const char* Unit;  // "C", "mV" or "RPM"
  std::optional<NoReading> Missing;
};

Reading Decode(SensorKind kind, const Sensor* sensor, bool built, uint32_t answer);
const char* NoReadingKey(NoReading why);   // the JSON marker: "no_sensor", ...
const char* NoReadingText(NoReading why);  // the same for people

// An item request's Status by name: "ok", "ok, default", "unsupported", ...
std::string StatusName(uint32_t status);

// "0x" and the value in at least `digits` upper-case hex digits.
std::string Hex(uint64_t value, int digits = 1);

}  // namespace boardsim
