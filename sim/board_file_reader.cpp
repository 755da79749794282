// The board-file reader's TOML helpers and the checks before parsing.
#include "sim/board_file_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace sim::board_file {

namespace {

// The thrown message begins "source:line: ", the form BoardFileError promises. The checks on raw
// text call this directly, since they run before any toml++ node exists to ask for a position.
[[noreturn]] void FailAtLine(const std::string& source, size_t line, const std::string& what) {
  throw BoardFileError(source + ":" + std::to_string(line) + ": " + what);
}

// Reads the whole text as one unsigned number: "0x3D" and "61" both give 61, and a leading zero
// does not mean octal. A sign, a blank, trailing characters or a value past 64 bits gives nullopt.
std::optional<uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  // from_chars takes no "0x" itself, so the prefix is cut off here. A bare "0x" is too short for
  // this branch, is read as decimal, stops at the x and is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops without an error at the first character it cannot use, so "12a" would pass as
  // 12 if the end were not compared.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The longest dotted key on each line, in a table header, before an '=' or
// inside an inline table: parts joined by dots, bare or quoted, with only
// blanks between; anything else ends the key. Quoted text that is no key
// (a string value) only joins a run when dots touch it, which no board
// file's values do.
void CheckKeyDepth(std::string_view text, const std::string& source) {
  size_t line = 1;
  for (size_t at = 0; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // Dots are counted, not parts: in [a.b.c] the run reaches 2, which makes 3 parts. With
    // kMaxKeyParts at 64, a run of 63 dots passes and one of 64 is refused.
    size_t dots = 0, longest = 0;
    for (size_t i = at; i < end; ++i) {
      const char c = text[i];
      if (c == '"' || c == '\'') {
        const size_t close = text.find(c, i + 1);
        // Jumps to the closing quote, so dots inside quotes are not counted as separators. A quote
        // with no partner on this line ends the scan of the line.
        i = close == std::string_view::npos || close > end ? end : close;
      } else if (c == '.') {
        longest = std::max(longest, ++dots);
      } else if (c == '#') {
        break;
      } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ' ' && c != '\t') {
        // Brackets, '=', commas and the like end a run, so a key's dots are not added to those of
        // its value or of the next key.
        dots = 0;
      }
    }
    if (longest + 1 > kMaxKeyParts)
      FailAtLine(source, line, "a key of " + std::to_string(longest + 1) + " dotted parts (board files need at most " +
                                   std::to_string(kMaxKeyParts) + ")");
    at = end + 1;
  }
}

// Board files are ASCII: they name registers and numbers. toml++ 3.3.0 reaches
// a point it marks unreachable (undefined behaviour) on some other code points
// where it looks for whitespace, so no byte above 0x7F reaches it.
void CheckAscii(std::string_view text, const std::string& source) {
  // Editors that save UTF-8 "with signature" put these three bytes first.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    FailAtLine(source, 1, "the file starts with a UTF-8 byte-order mark (board files are plain ASCII text)");
  size_t line = 1;
  for (const char c : text) {
    if (c == '\n') ++line;
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and never
    // compare above 0x7F.
    if (static_cast<unsigned char>(c) > 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      FailAtLine(source, line, std::string("byte ") + hex + " is not ASCII (board files are plain ASCII text)");
    }
  }
}

}  // namespace

void Reader::Fail(const toml::source_region& at, const std::string& what) const {
  // Line numbers start at 1, so 0 means toml++ recorded no position for the node.
  if (at.begin.line) FailAtLine(source, at.begin.line, what);
  throw BoardFileError(source + ": " + what);
}

// Digits are upper case and not padded: 72 gives "0x48" and 5 gives "0x5".
std::string Hex(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex << value;
  return text.str();
}

uint64_t NumberKey(const Reader& r, const toml::key& key, uint64_t max, std::string_view what) {
  const std::optional<uint64_t> value = ParseNumber(key.str());
  if (!value)
    r.Fail(key.source(), std::string(what) + " '" + std::string(key.str()) +
                             "' is not a number (write it in hex, 0x3D, or in decimal)");
  if (*value > max)
    r.Fail(key.source(),
           std::string(what) + " " + std::string(key.str()) + " is out of range (at most " + Hex(max) + ")");
  return *value;
}

// Integers and strings meet in one uint64_t, so the range check at the end covers both forms. The
// negative check must precede the cast, which would turn -1 into 0xFFFFFFFFFFFFFFFF.
uint64_t NumberValue(const Reader& r, const toml::node& node, uint64_t max, const std::string& what) {
  std::optional<uint64_t> value;
  if (const auto* integer = node.as_integer()) {
    if (integer->get() < 0) r.Fail(node.source(), what + " = " + std::to_string(integer->get()) + " is negative");
    value = static_cast<uint64_t>(integer->get());
  } else if (const auto* string = node.as_string()) {
    value = ParseNumber(string->get());
    if (!value) r.Fail(node.source(), what + " = \"" + string->get() + "\" is not a number");
  } else {
    r.Fail(node.source(), what + " must be a number");
  }
  // Fail does not return, so value is set whenever this line is reached.
  if (*value > max) r.Fail(node.source(), what + " = " + Hex(*value) + " is out of range (at most " + Hex(max) + ")");
  return *value;
}

// The reference points into the parsed document and is valid only while that document lives.
const toml::table& TableOf(const Reader& r, const toml::node& node, const std::string& section) {
  const toml::table* table = node.as_table();
  if (!table) r.Fail(node.source(), section + " must be a table");
  return *table;
}

void UnknownKey(const Reader& r, const toml::key& key, const std::string& section) {
  r.Fail(key.source(), "unknown key '" + std::string(key.str()) + "' in " + section);
}

void ReachesNoDevice(const Reader& r, const toml::key& key, const std::string& what, const std::string& why) {
  r.Fail(key.source(), what + " reaches no device: " + why);
}

// Only a TOML boolean is taken; 1 or "true" is refused.
bool Flag(const Reader& r, const toml::node& node, const std::string& what) {
  const auto* flag = node.as_boolean();
  if (!flag) r.Fail(node.source(), what + " must be true or false");
  return flag->get();
}

// toml++ walks a table in the order of its keys' text, while the returned map is ordered by
// number: "0x10" is visited before "9", but callers get 9 first. Where several entries are bad,
// the one refused is therefore the first in text order, not in file order.
std::map<uint64_t, uint64_t> NumberTable(const Reader& r, const toml::node& node, const std::string& section,
                                         const std::string& label, std::string_view keyName, uint64_t maxKey,
                                         uint64_t maxValue, const KeyCheck& check) {
  std::map<uint64_t, uint64_t> numbers;
  for (auto&& [key, value] : TableOf(r, node, section)) {
    const uint64_t at = NumberKey(r, key, maxKey, section + " " + std::string(keyName));
    // An empty KeyCheck, the default, would throw if called. Running the check before the value is
    // read means a key that cannot be used is reported even when its value is bad too.
    if (check) check(key, at);
    numbers[at] = NumberValue(r, value, maxValue, label + " " + Hex(at));
  }
  return numbers;
}

// NumberTable has already refused values above 0xFF, so the narrowing loses nothing.
std::map<uint64_t, uint8_t> ByteTable(const Reader& r, const toml::node& node, const std::string& section,
                                      std::string_view keyName, uint64_t maxKey, const KeyCheck& check) {
  std::map<uint64_t, uint8_t> bytes;
  for (const auto& [at, byte] : NumberTable(r, node, section, section, keyName, maxKey, 0xFF, check))
    bytes[at] = static_cast<uint8_t>(byte);
  return bytes;
}

// Takes exactly 36 characters, without braces, in either letter case.
// "00112233-4455-6677-8899-aabbccddeeff" gives Data1 0x00112233, Data2 0x4455, Data3 0x6677 and
// Data4 starting 0x88, 0x99, 0xAA.
std::optional<EFI_GUID> ParseGuid(const std::string& text) {
  constexpr size_t kDashes[] = {8, 13, 18, 23};
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes);
    // One comparison refuses both a dash out of place and another character where a dash belongs.
    if (dash != (text[i] == '-')) return std::nullopt;
    if (!dash) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      digits += text[i];
    }
  }
  // Offsets count the 32 digits left once the dashes are dropped. stoull cannot throw here,
  // because every character was checked as a hex digit and no field is longer than 8 digits.
  auto field = [&](size_t at, size_t count) { return std::stoull(digits.substr(at, count), nullptr, 16); };
  EFI_GUID guid{};
  guid.Data1 = static_cast<uint32_t>(field(0, 8));
  guid.Data2 = static_cast<uint16_t>(field(8, 4));
  guid.Data3 = static_cast<uint16_t>(field(12, 4));
  for (size_t i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
  return guid;
}

// A size of exactly kMaxBoardFileSize, 1048576 bytes, still passes.
void CheckSize(uint64_t size, const std::string& source) {
  if (size > kMaxBoardFileSize)
    throw BoardFileError(source + ": " + std::to_string(size) + " bytes is too large for a board file (at most " +
                         std::to_string(kMaxBoardFileSize) + ")");
}

// Size comes first, so the two scans after it run over a bounded text.
void CheckBeforeParsing(std::string_view text, const std::string& source) {
  CheckSize(text.size(), source);
  CheckAscii(text, source);
  CheckKeyDepth(text, source);
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

constexpr const char* kEscapeNotAscii =
    "escape makes a character that is not ASCII (board files are plain ASCII text)";

}  // namespace

// Walks the parsed tree depth first and checks a key before the value below it. Numbers, booleans
// and dates hold no text and fall through.
void CheckEscapes(const Reader& r, const toml::node& node) {
  if (const auto* string = node.as_string()) {
    if (!IsAscii(string->get())) r.Fail(node.source(), std::string("a string's ") + kEscapeNotAscii);
  } else if (const auto* table = node.as_table()) {
    for (auto&& [key, value] : *table) {
      if (!IsAscii(key.str())) r.Fail(key.source(), std::string("a key's ") + kEscapeNotAscii);
      CheckEscapes(r, value);
    }
  } else if (const auto* array = node.as_array()) {
    for (const toml::node& element : *array) CheckEscapes(r, element);
  }
}

}  // namespace sim::board_file
