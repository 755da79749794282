// The ordered record of everything the driver did to the simulated board:
// port, MSR, CPUID and memory accesses and firmware calls.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

enum class AccessKind { PortRead, PortWrite, MsrRead, MsrWrite, Cpuid, MemRead, MemWrite, Firmware };

struct Access {
  AccessKind Kind;
  uint64_t Address = 0;  // port, MSR, CPUID leaf or physical address
  uint8_t Width = 0;     // bytes, for port and memory accesses
  uint64_t Value = 0;    // value read or written
  std::string Call = {}; // firmware service and its outcome

  bool operator==(const Access&) const = default;
};

std::string Describe(const Access& access);

// A firmware call's line taken apart: the service ("GetVariable") and the
// status it answered ("EFI_SUCCESS"; empty for a call the driver must not
// make, which has none).
struct FirmwareCallParts {
  std::string Service;
  std::string Status;
};
FirmwareCallParts SplitFirmwareCall(const std::string& call);

// For test frameworks' failure messages.
inline void PrintTo(const Access& access, std::ostream* os) { *os << Describe(access); }

class Trace {
 public:
  void Record(Access access) {
    if (enabled_) entries_.push_back(std::move(access));
  }
  const std::vector<Access>& Entries() const { return entries_; }
  size_t Mark() const { return entries_.size(); }
  std::vector<Access> Since(size_t mark) const {
    return {entries_.begin() + static_cast<std::ptrdiff_t>(mark), entries_.end()};
  }
  void Clear() { entries_.clear(); }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

 private:
  std::vector<Access> entries_;
  bool enabled_ = true;
};

// Shorthands for expected traces in tests.
inline Access PortIn(uint16_t port, uint8_t value) { return {AccessKind::PortRead, port, 1, value}; }
inline Access PortOut(uint16_t port, uint8_t value) { return {AccessKind::PortWrite, port, 1, value}; }

}  // namespace sim
