// The text tables and the JSON document of a run.
#include "tools/boardsim/report.h"

#include <cstdarg>
#include <cstdio>

#include "core/item.h"
#include "hw/ec_map.h"
#include "sim/firmware.h"
#include "sim/sio_hwm.h"

namespace boardsim {

namespace {

using nlohmann::ordered_json;

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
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

std::optional<SensorKind> SensorKindOf(Operation op) {
  switch (op) {
    case Operation::GetTemperature: return SensorKind::Temperature;
    case Operation::GetVoltage: return SensorKind::Voltage;
    case Operation::GetFanSpeed: return SensorKind::FanSpeed;
    default: return std::nullopt;
  }
}

// A reading in its unit: temperatures come in signed tenths of a degree.
std::string Reading(SensorKind kind, uint32_t value) {
  switch (kind) {
    case SensorKind::Temperature: return Format("%.1f C", static_cast<int32_t>(value) / 10.0);
    case SensorKind::Voltage: return Format("%u mV", value);
    default: return Format("%u RPM", value);
  }
}

std::string Words(const std::vector<uint32_t>& words) {
  std::string text;
  for (uint32_t word : words) text += (text.empty() ? "" : ", ") + Hex(word, 8);
  return text;
}

// What an item call answered, in one line.
std::string ItemAnswer(const CallResult& r) {
  if (r.SlotEmpty) return "slot empty: the item was not built";
  std::string text = Format("status %s (%s), value %s (%u)", Hex(r.Status, 2).c_str(), StatusName(r.Status).c_str(),
                            Hex(r.Value, 8).c_str(), r.Value);
  if (r.BlockSize || !r.Block.empty())
    text += Format(", blocksize %u, block [%s]", r.BlockSize, Words(r.Block).c_str());
  return text;
}

std::string Answer(const CallResult& r) {
  const Call& call = r.Request;
  if (IsItemCall(call.Op)) return ItemAnswer(r);
  if (call.Op == Operation::Load) return sim::StatusText(r.LoadStatus);
  if (call.Op == Operation::SetTurboProfile) return "returned";
  if (call.Op == Operation::GetTurboProfile)
    return Format("%u (%s)", *r.Result, *r.Result ? "supported" : "not supported");
  if (const auto kind = SensorKindOf(call.Op)) {
    const Sensor* sensor = FindSensor(*kind, static_cast<uint16_t>(call.Argument));
    return Format("%u (%s%s%s)", *r.Result, Reading(*kind, *r.Result).c_str(), sensor ? ", " : "",
                  sensor ? sensor->Name : "");
  }
  return Format("%u (%s)", *r.Result, Hex(*r.Result, 2).c_str());
}

void PrintReadings(const Outcome& outcome, std::ostream& out) {
  constexpr const char* kTitles[] = {"Temperatures", "Voltages", "Fan speeds"};
  std::optional<SensorKind> current;
  for (const CallResult& r : outcome.Calls) {
    const auto kind = SensorKindOf(r.Request.Op);
    if (!kind) continue;
    if (kind != current) out << kTitles[static_cast<int>(*kind)] << "\n";
    current = kind;
    const Sensor* sensor = FindSensor(*kind, static_cast<uint16_t>(r.Request.Argument));
    out << Format("  %-26s %s  %12s\n", sensor->Name, Hex(sensor->Code, 4).c_str(), Reading(*kind, *r.Result).c_str());
  }
  for (const CallResult& r : outcome.Calls)
    if (r.Request.Op == Operation::GetTurboProfile)
      out << "Turbo profile supported: " << (*r.Result ? "yes" : "no") << "\n";
}

std::string OptionsText(const Descriptor& d) {
  if (!d.Options) return "-";
  std::string text;
  for (const auto& name : *d.Options) text += (text.empty() ? "" : "|") + (name ? *name : std::string("(null)"));
  return text.empty() ? "(none)" : text;
}

// The descriptor's fields after the item's name and class, then its Get.
void PrintCatalogue(const Outcome& outcome, std::ostream& out) {
  size_t items = 0, nameWidth = 4, classWidth = 5;
  for (const CallResult& r : outcome.Calls)
    if (IsItemCall(r.Request.Op)) {
      ++items;
      nameWidth = std::max(nameWidth, r.ItemName.size());
      classWidth = std::max(classWidth, r.ClassName.size());
    }
  const int name = static_cast<int>(nameWidth), cls = static_cast<int>(classWidth);
  out << "\nCatalogue: " << items << " items\n";
  out << Format("  %-10s  %-*s  %-*s  %-10s  %-10s  %-11s  %-10s  %-10s  %-10s  %-10s  %s  |  %s\n", "ItemId", name,
                "Name", cls, "Class", "Flags", "Default", "Base", "Step", "Count", "Min", "Max", "Options", "Get");
  for (const CallResult& r : outcome.Calls) {
    if (!IsItemCall(r.Request.Op)) continue;
    const Descriptor& d = r.ItemDescriptor;
    if (r.SlotEmpty) {
      out << Format("  %s  %-*s  %-*s  %s\n", Hex(r.Request.Argument, 8).c_str(), name, "-", cls, r.ClassName.c_str(),
                    ItemAnswer(r).c_str());
      continue;
    }
    out << Format("  %s  %-*s  %-*s  %s  %s  %-11d  %-10u  %-10u  %s  %s  %s  |  %s\n", Hex(r.Request.Argument, 8).c_str(),
                  name, r.ItemName.empty() ? "-" : r.ItemName.c_str(), cls, r.ClassName.c_str(),
                  Hex(d.Flags, 8).c_str(), Hex(d.Default, 8).c_str(), d.Base, d.Step, d.Count, Hex(d.Min, 8).c_str(),
                  Hex(d.Max, 8).c_str(), OptionsText(d).c_str(), ItemAnswer(r).c_str());
  }
}

void PrintCalls(const Outcome& outcome, std::ostream& out) {
  size_t width = 0;
  for (const CallResult& r : outcome.Calls) width = std::max(width, r.Request.Text.size());
  out << "Calls\n";
  for (const CallResult& r : outcome.Calls) {
    out << Format("  %-*s -> %s", static_cast<int>(width), r.Request.Text.c_str(), Answer(r).c_str());
    if (IsItemCall(r.Request.Op))
      out << "  [" << (r.ItemName.empty() ? "internal item" : r.ItemName) << ", " << r.ClassName << "]";
    out << "\n";
  }
}

void PrintChanges(const char* title, const Changes& c, std::ostream& out) {
  out << "\n" << title << "\n";
  auto heading = [&](const char* title, bool empty) { out << "  " << title << (empty ? ": none\n" : ":\n"); };
  auto byte = [](const std::optional<uint8_t>& b) { return b ? Hex(*b, 2) : std::string("(none)"); };
  heading("Variables", c.Variables.empty());
  for (const VariableChange& v : c.Variables)
    out << "    " << v.Name << "[" << Hex(v.Offset, 4) << "]: " << byte(v.Old) << " -> " << byte(v.New) << "\n";
  heading("EC RAM", c.Ec.empty());
  for (const EcChange& e : c.Ec)
    out << Format("    page %u [%s]%s: %s -> %s\n", e.Page, Hex(e.Address, 2).c_str(),
                  e.Fan ? (" fan " + Hex(*e.Fan, 2)).c_str() : "", Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  heading("CMOS", c.Cmos.empty());
  for (const CmosChange& e : c.Cmos)
    out << "    [" << Hex(e.Index, 2) << "]: " << Hex(e.Old, 2) << " -> " << Hex(e.New, 2) << "\n";
  heading("Super I/O", c.SuperIo.empty());
  for (const SuperIoChange& e : c.SuperIo)
    out << Format("    %s [%s]: %s -> %s\n", e.Device ? ("device " + Hex(*e.Device, 2)).c_str() : "chip",
                  Hex(e.Register, 2).c_str(), Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  heading("Hardware-monitor banks", c.HwmBanks.empty());
  for (const HwmBankChange& e : c.HwmBanks)
    out << Format("    %s [%s]: %s -> %s\n", e.Bank ? ("bank " + std::to_string(*e.Bank)).c_str() : "bank select",
                  Hex(e.Register, 2).c_str(), Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  heading("MSR writes", c.MsrWrites.empty());
  for (const MsrWrite& w : c.MsrWrites) out << "    " << Hex(w.Msr) << " <- " << Hex(w.Value) << "\n";
  heading("MMIO writes", c.MmioWrites.empty());
  for (const MmioWrite& w : c.MmioWrites)
    out << Format("    [%s] <- %s (%u bytes)\n", Hex(w.Address).c_str(), Hex(w.Value).c_str(), w.Width);
  out << "  Ports: " << c.PortReads << " reads, " << c.PortWrites << " writes\n";
}

std::string Describe(const sim::EmbeddedController::Transaction& t) {
  if (t.Command == EcCommandRead)
    return Format("EC read page %u [%s] -> %s", t.Page, Hex(t.Address, 2).c_str(), Hex(t.Value, 2).c_str());
  if (t.Command == EcCommandWrite && t.Address == EcPageSelect)
    return Format("EC write page select [%s] <- %s (selects page %u)", Hex(t.Address, 2).c_str(),
                  Hex(t.Value, 2).c_str(), t.Value);
  if (t.Command == EcCommandWrite)
    return Format("EC write page %u [%s] <- %s", t.Page, Hex(t.Address, 2).c_str(), Hex(t.Value, 2).c_str());
  std::string line = "EC command " + Hex(t.Command, 2);
  if (!t.Data.empty()) line += " data";
  // Built with append: g++ 12 sees `" " + string` as an overlapping
  // copy when inlined here (-Wrestrict false positive).
  for (uint8_t byte : t.Data) line.append(" ").append(Hex(byte, 2));
  return line;
}

// Each access in order, and each controller transaction right after the
// access that completed it.
// Follows the hardware monitor's index and bank select through the trace,
// so each access to its ports names the bank it reaches.
class HwmBankTracker {
 public:
  explicit HwmBankTracker(uint8_t bank) : bank_(bank) {}

  std::string Label(const sim::Access& a) {
    const bool port = a.Kind == sim::AccessKind::PortRead || a.Kind == sim::AccessKind::PortWrite;
    if (!port || (a.Address != sim::SioHardwareMonitor::kIndexPort && a.Address != sim::SioHardwareMonitor::kDataPort))
      return "";
    const bool write = a.Kind == sim::AccessKind::PortWrite;
    if (a.Address == sim::SioHardwareMonitor::kIndexPort) {
      if (write) index_ = static_cast<uint8_t>(a.Value);
      return Format("  [bank %u]", bank_);
    }
    if (index_ == sim::SioHardwareMonitor::kBankSelect) {
      if (write) {
        bank_ = a.Value & 0x0F;
        return Format("  [bank select: bank %u]", bank_);
      }
      return Format("  [bank select, bank %u]", bank_);
    }
    return Format("  [bank %u register %s]", bank_, Hex(index_, 2).c_str());
  }

 private:
  uint8_t bank_;
  uint8_t index_ = 0;
};

std::vector<std::string> TraceLines(const TraceLog& trace) {
  std::vector<std::string> lines;
  HwmBankTracker banks(trace.HwmBank);
  auto ec = trace.Ec.begin();
  for (size_t i = 0; i <= trace.Accesses.size(); ++i) {
    for (; ec != trace.Ec.end() && ec->After == i; ++ec) lines.push_back(Describe(ec->Transaction));
    if (i < trace.Accesses.size()) lines.push_back(sim::Describe(trace.Accesses[i]) + banks.Label(trace.Accesses[i]));
  }
  return lines;
}

void PrintTrace(const std::string& title, const TraceLog& trace, std::ostream& out) {
  const std::vector<std::string> lines = TraceLines(trace);
  out << "  " << title << (lines.empty() ? ": no accesses\n" : "\n");
  for (const std::string& line : lines) out << "    " << line << "\n";
}

ordered_json TraceJson(const TraceLog& trace) { return TraceLines(trace); }

ordered_json CallJson(const CallResult& r) {
  ordered_json call = {{"call", r.Request.Text}};
  if (IsItemCall(r.Request.Op)) {
    call["name"] = r.ItemName.empty() ? ordered_json() : ordered_json(r.ItemName);
    call["class"] = r.ClassName;
    call["built"] = !r.SlotEmpty;
    if (!r.SlotEmpty) {
      call["status"] = r.Status;
      call["value"] = r.Value;
      call["blocksize"] = r.BlockSize;
      call["block"] = r.Block;
    }
  } else if (r.Request.Op == Operation::Load) {
    call["result"] = sim::StatusText(r.LoadStatus);
  } else {
    call["result"] = r.Result ? ordered_json(*r.Result) : ordered_json();
  }
  return call;
}

ordered_json ChangesJson(const Changes& c) {
  auto byte = [](const std::optional<uint8_t>& b) { return b ? ordered_json(*b) : ordered_json(); };
  ordered_json changes;
  changes["variables"] = ordered_json::array();
  for (const VariableChange& v : c.Variables)
    changes["variables"].push_back(
        {{"name", v.Name}, {"offset", v.Offset}, {"old", byte(v.Old)}, {"new", byte(v.New)}});
  auto optional = [](const std::optional<uint8_t>& b) { return b ? ordered_json(*b) : ordered_json(); };
  changes["ec"] = ordered_json::array();
  for (const EcChange& e : c.Ec) {
    ordered_json change = {{"page", e.Page}, {"address", e.Address}, {"old", e.Old}, {"new", e.New}};
    if (e.Fan) change["fan"] = *e.Fan;
    changes["ec"].push_back(std::move(change));
  }
  changes["cmos"] = ordered_json::array();
  for (const CmosChange& e : c.Cmos) changes["cmos"].push_back({{"index", e.Index}, {"old", e.Old}, {"new", e.New}});
  changes["superio"] = ordered_json::array();
  for (const SuperIoChange& e : c.SuperIo)
    changes["superio"].push_back(
        {{"ldn", optional(e.Device)}, {"register", e.Register}, {"old", e.Old}, {"new", e.New}});
  changes["hwm_banks"] = ordered_json::array();
  for (const HwmBankChange& e : c.HwmBanks)
    changes["hwm_banks"].push_back({{"bank", optional(e.Bank)}, {"register", e.Register}, {"old", e.Old}, {"new", e.New}});
  changes["msr_writes"] = ordered_json::array();
  for (const MsrWrite& w : c.MsrWrites) changes["msr_writes"].push_back({{"msr", w.Msr}, {"value", w.Value}});
  changes["mmio_writes"] = ordered_json::array();
  for (const MmioWrite& w : c.MmioWrites)
    changes["mmio_writes"].push_back({{"address", w.Address}, {"width", w.Width}, {"value", w.Value}});
  changes["ports"] = {{"reads", c.PortReads}, {"writes", c.PortWrites}};
  return changes;
}

// One entry per slot in chain order: the descriptor and what Get answered.
ordered_json CatalogueJson(const Outcome& outcome) {
  ordered_json catalogue = ordered_json::array();
  for (const CallResult& r : outcome.Calls) {
    if (!IsItemCall(r.Request.Op)) continue;
    ordered_json entry = {{"id", r.ItemId},
                          {"name", r.ItemName.empty() ? ordered_json() : ordered_json(r.ItemName)},
                          {"class", r.ClassName},
                          {"built", !r.SlotEmpty}};
    if (!r.SlotEmpty) {
      const Descriptor& d = r.ItemDescriptor;
      entry["flags"] = d.Flags;
      entry["default"] = d.Default;
      entry["base"] = d.Base;
      entry["step"] = d.Step;
      entry["count"] = d.Count;
      entry["min"] = d.Min;
      entry["max"] = d.Max;
      entry["options"] = ordered_json();
      if (d.Options) {
        entry["options"] = ordered_json::array();
        for (const auto& name : *d.Options) entry["options"].push_back(name ? ordered_json(*name) : ordered_json());
      }
      entry["status"] = r.Status;
      entry["value"] = r.Value;
    }
    catalogue.push_back(std::move(entry));
  }
  return catalogue;
}

}  // namespace

void PrintText(const Outcome& outcome, bool trace, std::ostream& out) {
  out << "Board: " << outcome.Board << "\n";
  out << "DriverEntry: " << sim::StatusText(outcome.EntryStatus)
      << " (BoardItemProtocol instances: " << outcome.Instances << ")\n\n";
  if (outcome.Survey) {
    PrintReadings(outcome, out);
    PrintCatalogue(outcome, out);
  } else {
    PrintCalls(outcome, out);
  }
  PrintChanges("Changes by DriverEntry", outcome.EntryChanges, out);
  PrintChanges(outcome.Survey ? "Changes by the survey" : "Changes by the calls", outcome.BoardChanges, out);
  if (!outcome.UnexpectedCalls.empty()) {
    out << "\nFirmware services the driver must not use, called:\n";
    for (const std::string& call : outcome.UnexpectedCalls) out << "  " << call << "\n";
  }
  if (trace) {
    out << "\nTrace\n";
    PrintTrace("DriverEntry", outcome.EntryTrace, out);
    for (const CallResult& r : outcome.Calls) PrintTrace(r.Request.Text, r.Trace, out);
  }
}

ordered_json ToJson(const Outcome& outcome, bool trace) {
  ordered_json doc;
  doc["board"] = outcome.Board;
  doc["entry_status"] = sim::StatusText(outcome.EntryStatus);
  doc["instances"] = outcome.Instances;
  if (outcome.Survey) doc["catalogue"] = CatalogueJson(outcome);
  doc["calls"] = ordered_json::array();
  for (const CallResult& r : outcome.Calls) {
    ordered_json call = CallJson(r);
    if (trace) call["trace"] = TraceJson(r.Trace);
    doc["calls"].push_back(std::move(call));
  }
  doc["entry_changes"] = ChangesJson(outcome.EntryChanges);
  doc["changes"] = ChangesJson(outcome.BoardChanges);
  doc["unexpected_calls"] = outcome.UnexpectedCalls;
  if (trace) doc["entry_trace"] = TraceJson(outcome.EntryTrace);
  return doc;
}

}  // namespace boardsim
