// boardsim's input parsing under libFuzzer: the input up to its first NUL is
// a board description applied over the default board, every line after it a
// call as the command line gives one. A refusal is an answer; anything else
// that escapes (another exception, a crash, a sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "sim/board.h"
#include "sim/board_file.h"
#include "sim/default_board.h"
#include "tools/boardsim/calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view board = input.substr(0, split);
  sim::Board b;
  sim::ConfigureDefaultBoard(b);
  try {
    sim::ApplyBoardDescription(b, board, "fuzz.toml");
  } catch (const sim::BoardFileError&) {
  }
  if (split == std::string_view::npos) return 0;
  std::istringstream calls(std::string(input.substr(split + 1)));
  for (std::string line; std::getline(calls, line);) {
    try {
      boardsim::ParseCall(line);
    } catch (const boardsim::UsageError&) {
    }
  }
  return 0;
}
