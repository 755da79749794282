// The board-file reader's TOML helpers: numbers in keys and values, tables,
// flags, named choices and GUIDs, each refusing what it cannot use with the
// line it stands on, and the checks a text passes before toml++ sees it.
// Only the section appliers (sim/board_file.cpp) use them.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sim/board.h"
#include "sim/board_file.h"

namespace sim::board_file {

// The board a file is applied to, and the file's name for messages.
struct Reader {
  Board& board;
  const std::string& source;

  // "source:line: what", the line left out where toml++ knows none.
  [[noreturn]] void Fail(const toml::source_region& at, const std::string& what) const;
};

std::string Hex(uint64_t value);

// A key that names a register, address, index or offset.
uint64_t NumberKey(const Reader& r, const toml::key& key, uint64_t max, std::string_view what);

// An integer value, or a string holding one where TOML's signed 64 bits fall short.
uint64_t NumberValue(const Reader& r, const toml::node& node, uint64_t max, const std::string& what);

const toml::table& TableOf(const Reader& r, const toml::node& node, const std::string& section);

[[noreturn]] void UnknownKey(const Reader& r, const toml::key& key, const std::string& section);

// A key that would set up a device the file itself declares absent.
[[noreturn]] void ReachesNoDevice(const Reader& r, const toml::key& key, const std::string& what,
                                  const std::string& why);

bool Flag(const Reader& r, const toml::node& node, const std::string& what);

// Refuses a key a table cannot take, once its number is known and before
// its value is read.
using KeyCheck = std::function<void(const toml::key& key, uint64_t number)>;

// number = number, for a table that is nothing but registers, parameters or
// offsets. `section` names the table, `label` prefixes each value's name in
// messages ("[cmos] 0x48").
std::map<uint64_t, uint64_t> NumberTable(const Reader& r, const toml::node& node, const std::string& section,
                                         const std::string& label, std::string_view keyName, uint64_t maxKey,
                                         uint64_t maxValue, const KeyCheck& check = nullptr);

// number = byte, labelled by the section's own name.
std::map<uint64_t, uint8_t> ByteTable(const Reader& r, const toml::node& node, const std::string& section,
                                      std::string_view keyName, uint64_t maxKey, const KeyCheck& check = nullptr);

// One of a section's named choices.
template <class T, size_t N>
T Choice(const Reader& r, const toml::node& node, const std::pair<std::string_view, T> (&choices)[N],
         const std::string& what) {
  const auto* name = node.as_string();
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (name && choices[i].first == name->get()) return choices[i].second;
    // Built with append: g++ 12 takes `"..." + string` for an
    // overlapping copy when inlined here (-Wrestrict false positive).
    list.append(i == 0 ? "" : i + 1 == N ? " or " : ", ").append("\"").append(choices[i].first).append("\"");
  }
  r.Fail(node.source(), what + " must be " + list + (name ? ", not \"" + name->get() + "\"" : " (a string)"));
}

// The device a section describes, which a bare board may lack.
template <class T>
T& DeviceFor(const Reader& r, const toml::node& section, const std::string& name, const char* what) {
  T* device = r.board.FindDevice<T>();
  if (!device) r.Fail(section.source(), "[" + name + "]: this board has no " + what);
  return *device;
}

// 8-4-4-4-12 hex digits; the last two groups are Data4's bytes in order.
std::optional<EFI_GUID> ParseGuid(const std::string& text);

// A real board file is a few KiB with keys two or three parts deep. The
// parser takes a dotted key by recursion, one level per part, so a key of
// some thousands of parts exhausts the stack; these caps refuse such input
// long before that, and far above anything a board needs.
constexpr size_t kMaxBoardFileSize = 1 << 20;
constexpr size_t kMaxKeyParts = 64;

// What a text must pass before toml++ parses it: its size, ASCII bytes and
// keys of at most kMaxKeyParts parts.
void CheckBeforeParsing(std::string_view text, const std::string& source);

// The size check alone, for a file whose size is known before it is read.
void CheckSize(uint64_t size, const std::string& source);

// A parsed document's keys and strings are ASCII as its text was: refuses
// an escape ("\u00e9") that makes any other character, with its line.
void CheckEscapes(const Reader& r, const toml::node& node);

}  // namespace sim::board_file
