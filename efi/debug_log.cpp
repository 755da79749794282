// Line building and the two QEMU debug devices. A line longer than the
// buffer is cut, never overrun.
#include "efi/debug_log.h"

#include "platform/platform.h"

// Text gathers in a fixed buffer through the << operators, all of which end in Put, and reaches
// the console port only when the destructor runs. CheckLog numbers the checks and hands back a
// line already begun; the last two functions end the run.
Line::Line(bool passed, uint32_t number) { *this << (passed ? "ok " : "not ok ") << Dec{number} << " - "; }

Line::~Line() {
  for (uint32_t i = 0; i < length_; ++i) platform::PortOut8(DebugConsolePort, static_cast<uint8_t>(text_[i]));
  // Sent apart from the buffer, so a line cut at 160 characters still ends.
  platform::PortOut8(DebugConsolePort, '\n');
}

void Line::Put(char c) {
  if (length_ < sizeof(text_)) text_[length_++] = c;
}

Line& Line::operator<<(const char* text) {
  while (*text) Put(*text++);
  return *this;
}

Line& Line::operator<<(const CHAR16* text) {
  for (; *text; ++text) Put(*text < 0x80 ? static_cast<char>(*text) : '?');
  return *this;
}

Line& Line::operator<<(Hex number) {
  *this << "0x";
  for (int shift = 4 * (number.Digits - 1); shift >= 0; shift -= 4)
    Put("0123456789ABCDEF"[(number.Value >> shift) & 0xF]);
  return *this;
}

Line& Line::operator<<(Dec number) {
  // Room for the longest value, 18446744073709551615; the do loop lets zero print as one digit.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number.Value % 10);
    number.Value /= 10;
  } while (number.Value);
  while (count) Put(digits[--count]);
  return *this;
}

Line& Line::operator<<(Signed number) {
  if (number.Value >= 0) return *this << Dec{static_cast<uint64_t>(number.Value)};
  Put('-');
  // Negating after the unsigned cast keeps INT64_MIN defined: it prints as -9223372036854775808.
  return *this << Dec{0 - static_cast<uint64_t>(number.Value)};
}

Line& Line::operator<<(Status status) {
  if (status.Value == EFI_SUCCESS) return *this << "EFI_SUCCESS";
  if (EFI_ERROR(status.Value)) return *this << "error " << Dec{status.Value & ~kEfiErrorBit};
  return *this << "warning " << Dec{status.Value};
}

Line CheckLog::Check(bool passed) {
  ++count_;
  if (!passed) ++failed_;
  return Line(passed, count_);
}

void ExitQemu(bool passed) {
  platform::PortOut8(DebugExitPort, passed ? DebugExitPass : DebugExitFail);
  // Only reached without the exit device: stop here rather than run on.
  for (;;) __asm__ __volatile__("hlt");
}

void BailOut(const char* reason) {
  // The temporary dies at this semicolon, which sends its text; a named Line would still be
  // waiting when ExitQemu stops.
  Line() << "Bail out! " << reason;
  ExitQemu(false);
}
