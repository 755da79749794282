// The trace lines and their JSON objects. Values are "0x..." strings, since
// an MSR or a 64-bit memory read can exceed what a JSON reader's double
// keeps; ports, addresses and widths are numbers.
#include "tools/boardsim/trace_view.h"

#include "hw/ec_map.h"
#include "sim/sio_hwm.h"

namespace boardsim {

namespace {

using nlohmann::ordered_json;

std::string Describe(const sim::EmbeddedController::Transaction& t) {
  if (t.Command == EcCommandRead)
    return "EC read page " + std::to_string(t.Page) + " [" + Hex(t.Address, 2) + "] -> " + Hex(t.Value, 2);
  if (t.Command == EcCommandWrite && t.Address == EcPageSelect)
    return "EC write page select [" + Hex(t.Address, 2) + "] <- " + Hex(t.Value, 2) + " (selects page " +
           std::to_string(t.Value) + ")";
  if (t.Command == EcCommandWrite)
    return "EC write page " + std::to_string(t.Page) + " [" + Hex(t.Address, 2) + "] <- " + Hex(t.Value, 2);
  std::string line = "EC command " + Hex(t.Command, 2);
  if (!t.Data.empty()) line += " data";
  // Built with append: g++ 12 sees `" " + string` as an overlapping
  // copy when inlined here (-Wrestrict false positive).
  for (uint8_t byte : t.Data) line.append(" ").append(Hex(byte, 2));
  return line;
}

// Follows the EC's fan select (page 0's 0x43) through the transactions, so
// each one on page 0's 0x44-0x5A names the fan whose bank it reaches.
ordered_json EcJson(const sim::EmbeddedController::Transaction& t, uint8_t& fan) {
  using Ec = sim::EmbeddedController;
  ordered_json entry = {{"kind", "ec"}};
  const bool read = t.Command == EcCommandRead, write = t.Command == EcCommandWrite;
  if (read || write) {
    entry["direction"] = read ? "read" : "write";
    entry["page"] = t.Page;
    entry["address"] = t.Address;
    entry["value"] = Hex(t.Value, 2);
    if (Ec::IsFanRegister(t.Page, t.Address)) entry["fan"] = fan;
    if (write && t.Page == 0 && t.Address == EcFanSelect) fan = t.Value;
  } else {
    entry["command"] = t.Command;
    entry["data"] = t.Data;
  }
  return entry;
}

// Follows the hardware monitor's index and bank select through the trace,
// so each access to its ports names the bank (and register) it reaches.
class HwmBankTracker {
 public:
  explicit HwmBankTracker(uint8_t bank) : bank_(bank) {}

  // The label the line ends with; the fields go into `entry`.
  std::string Label(const sim::Access& a, ordered_json& entry) {
    const bool port = a.Kind == sim::AccessKind::PortRead || a.Kind == sim::AccessKind::PortWrite;
    if (!port || (a.Address != sim::SioHardwareMonitor::kIndexPort && a.Address != sim::SioHardwareMonitor::kDataPort))
      return "";
    const bool write = a.Kind == sim::AccessKind::PortWrite;
    if (a.Address == sim::SioHardwareMonitor::kIndexPort) {
      if (write) index_ = static_cast<uint8_t>(a.Value);
      entry["hwm_bank"] = bank_;
      return "  [bank " + std::to_string(bank_) + "]";
    }
    if (index_ == sim::SioHardwareMonitor::kBankSelect) {
      entry["hwm_register"] = index_;
      if (write) {
        bank_ = a.Value & 0x0F;
        entry["hwm_bank"] = bank_;
        return "  [bank select: bank " + std::to_string(bank_) + "]";
      }
      entry["hwm_bank"] = bank_;
      return "  [bank select, bank " + std::to_string(bank_) + "]";
    }
    entry["hwm_bank"] = bank_;
    entry["hwm_register"] = index_;
    return "  [bank " + std::to_string(bank_) + " register " + Hex(index_, 2) + "]";
  }

 private:
  uint8_t bank_;
  uint8_t index_ = 0;
};

ordered_json AccessJson(const sim::Access& a) {
  using Kind = sim::AccessKind;
  const bool read = a.Kind == Kind::PortRead || a.Kind == Kind::MsrRead || a.Kind == Kind::MemRead;
  ordered_json entry;
  switch (a.Kind) {
    case Kind::PortRead:
    case Kind::PortWrite:
      entry = {{"kind", "port"}, {"direction", read ? "read" : "write"}, {"width", a.Width}, {"port", a.Address}};
      break;
    case Kind::MsrRead:
    case Kind::MsrWrite:
      entry = {{"kind", "msr"}, {"direction", read ? "read" : "write"}, {"width", a.Width}, {"msr", a.Address}};
      break;
    case Kind::MemRead:
    case Kind::MemWrite:
      entry = {{"kind", "memory"}, {"direction", read ? "read" : "write"}, {"width", a.Width}, {"address", a.Address}};
      break;
    case Kind::Cpuid:
      entry = {{"kind", "cpuid"}, {"leaf", a.Address}};
      break;
    case Kind::Firmware: {
      const sim::FirmwareCallParts parts = sim::SplitFirmwareCall(a.Call);
      return {{"kind", "firmware"},
              {"service", parts.Service},
              {"status", parts.Status.empty() ? ordered_json() : ordered_json(parts.Status)},
              {"call", a.Call}};
    }
  }
  // As many digits as the access is wide; CPUID's EAX has four bytes.
  entry["value"] = Hex(a.Value, 2 * (a.Kind == Kind::Cpuid ? 4 : a.Width));
  if (!a.Call.empty()) entry["note"] = a.Call;
  return entry;
}

}  // namespace

std::vector<TraceEntry> TraceEntries(const TraceLog& trace) {
  std::vector<TraceEntry> entries;
  HwmBankTracker banks(trace.HwmBank);
  uint8_t fan = trace.EcFan;
  auto ec = trace.Ec.begin();
  for (size_t i = 0; i <= trace.Accesses.size(); ++i) {
    for (; ec != trace.Ec.end() && ec->After == i; ++ec) {
      TraceEntry& entry = entries.emplace_back(TraceEntry{Describe(ec->Transaction), EcJson(ec->Transaction, fan)});
      entry.Json["text"] = entry.Text;
    }
    if (i == trace.Accesses.size()) break;
    const sim::Access& access = trace.Accesses[i];
    TraceEntry& entry = entries.emplace_back(TraceEntry{"", AccessJson(access)});
    entry.Text = sim::Describe(access) + banks.Label(access, entry.Json);
    entry.Json["text"] = entry.Text;
  }
  return entries;
}

}  // namespace boardsim
