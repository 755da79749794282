// Output of the boot-test application: lines on QEMU's debug console
// (isa-debugcon on port 0xE9) in the Test Anything Protocol's form, a plan
// "1..N" first, then one "ok N - ..." or "not ok N - ..." per check, and the
// end of the run through QEMU's isa-debug-exit device.
#pragma once

#include <stdint.h>

#include "uefi/uefi.h"

inline constexpr uint16_t DebugConsolePort = 0xE9;
inline constexpr uint16_t DebugExitPort = 0xF4;
// QEMU exits with (code << 1) | 1: 33 for a pass, 35 for a fail.
inline constexpr uint8_t DebugExitPass = 0x10;
inline constexpr uint8_t DebugExitFail = 0x11;

struct Hex {
  uint64_t Value;
  int Digits;
};
struct Dec {
  uint64_t Value;
};
struct Signed {
  int64_t Value;
};
struct Status {
  EFI_STATUS Value;
};

// One line, written to the console when the object goes out of scope, so a
// line reads `Line() << "answer " << Dec{n};`.
class Line {
 public:
  Line() = default;
  // The head of a check's result: "ok N - " or "not ok N - ".
  Line(bool passed, uint32_t number);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  Line& operator<<(const char* text);
  Line& operator<<(const CHAR16* text);  // ASCII names only
  Line& operator<<(Hex number);
  Line& operator<<(Dec number);
  Line& operator<<(Signed number);
  Line& operator<<(Status status);

 private:
  void Put(char c);

  char text_[160];
  uint32_t length_ = 0;
};

class CheckLog {
 public:
  // The result line of the next check; the caller adds its description.
  Line Check(bool passed);

  uint32_t Count() const { return count_; }
  uint32_t Failed() const { return failed_; }

 private:
  uint32_t count_ = 0;
  uint32_t failed_ = 0;
};

// Ends the QEMU run; never returns.
[[noreturn]] void ExitQemu(bool passed);
// A "Bail out! <reason>" line, then the end of the run as a fail.
[[noreturn]] void BailOut(const char* reason);
