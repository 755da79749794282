// Each access as the trace prints it, and a firmware call's line taken
// apart again for those who read the trace as data.
#include "sim/trace.h"

#include <cctype>
#include <cstdio>

namespace sim {

std::string Describe(const Access& a) {
  char text[160];
  // uint64_t is unsigned long on some platforms, while %llx needs unsigned long long.
  const auto address = static_cast<unsigned long long>(a.Address);
  const auto value = static_cast<unsigned long long>(a.Value);
  switch (a.Kind) {
    case AccessKind::PortRead:
      // Two hex digits per byte: value 5 prints as 0x05 at width 1 and as 0x0005 at width 2.
      std::snprintf(text, sizeof(text), "in%-2d  port 0x%04llx -> 0x%0*llx", a.Width * 8, address, a.Width * 2, value);
      break;
    case AccessKind::PortWrite:
      std::snprintf(text, sizeof(text), "out%-2d port 0x%04llx <- 0x%0*llx", a.Width * 8, address, a.Width * 2, value);
      break;
    case AccessKind::MsrRead:
      std::snprintf(text, sizeof(text), "rdmsr 0x%llx -> 0x%llx", address, value);
      break;
    case AccessKind::MsrWrite:
      std::snprintf(text, sizeof(text), "wrmsr 0x%llx <- 0x%llx", address, value);
      break;
    case AccessKind::Cpuid:
      std::snprintf(text, sizeof(text), "cpuid 0x%llx -> eax 0x%llx", address, value);
      break;
    case AccessKind::MemRead:
      std::snprintf(text, sizeof(text), "read%-2d [0x%llx] -> 0x%llx", a.Width * 8, address, value);
      break;
    case AccessKind::MemWrite:
      std::snprintf(text, sizeof(text), "write%-2d [0x%llx] <- 0x%llx", a.Width * 8, address, value);
      break;
    case AccessKind::Firmware:
      return "call  " + a.Call;
  }
  std::string line = text;
  // Added outside the fixed buffer, so a long text is not cut; a CPUID access with subleaf 1 ends
  // in "(subleaf 1)".
  if (!a.Call.empty() && a.Kind != AccessKind::Firmware) line += "  (" + a.Call + ")";
  return line;
}

// Firmware::Record writes "Service(arguments) -> STATUS[, details]" or
// "Service -> STATUS"; an unexpected service "Service (unexpected)".
FirmwareCallParts SplitFirmwareCall(const std::string& call) {
  FirmwareCallParts parts;
  size_t end = 0;
  while (end < call.size() && (std::isalnum(static_cast<unsigned char>(call[end])) || call[end] == '_')) ++end;
  parts.Service = call.substr(0, end);
  // The last arrow counts, so one inside the arguments does no harm. In "GetVariable(Setup) ->
  // EFI_SUCCESS, 4 bytes" the arrow is at 18 and the comma at 33, so the 11 characters from 22 are
  // taken. With no comma the count comes out huge and substr stops at the end of the string; with
  // no arrow Status stays empty.
  if (const size_t arrow = call.rfind(" -> "); arrow != std::string::npos)
    parts.Status = call.substr(arrow + 4, call.find(',', arrow) - (arrow + 4));
  return parts;
}

}  // namespace sim
