// The text tables of a run.
#include "tools/boardsim/report.h"

#include <cstdarg>
#include <cstdio>

#include "sim/firmware.h"
#include "tools/boardsim/trace_view.h"

namespace boardsim {

namespace {

// A line of exactly this many characters still counts as fitting: PrintCalls compares with <=.
constexpr size_t kColumns = 120;

// The result is cut at 511 characters, the buffer less its terminator, so texts of open length,
// such as option lists, are appended to the result instead of passed through here. The attribute
// has the compiler check arguments against the format, which is why strings go in as c_str().
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Zero takes the plural: Count(0, "word", "words") gives "0 words".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A sensor answer in its unit, or why it is no reading.
std::string ReadingText(const CallResult& r) {
  // Dereferenced unchecked: callers must pass a sensor call whose Result is set. Answer and
  // PrintReadings both test SensorKindOf before coming here.
  const SensorKind kind = *SensorKindOf(r.Request.Op);
  // Null for a code that no sensor has; Decode gets the null and the caller leaves out the name.
  // The argument is narrowed to 16 bits just as Run::Protocol narrows it for the driver, so both
  // look at the same code.
  const Sensor* sensor = FindSensor(kind, static_cast<uint16_t>(r.Request.Argument));
  const Reading reading = Decode(kind, sensor, r.SensorBuilt, *r.Result);
  const std::string value =
      kind == SensorKind::Temperature ? Format("%.1f C", reading.Value) : Format("%.0f %s", reading.Value, reading.Unit);
  if (!reading.Missing) return value;
  // These two reasons are told without a number; any other reason keeps the decoded value in
  // brackets, so the reader sees what was rejected.
  if (*reading.Missing == NoReading::NoSensor || *reading.Missing == NoReading::NotBuilt)
    return std::string("no reading: ") + NoReadingText(*reading.Missing);
  return "no reading (" + value + "): " + NoReadingText(*reading.Missing);
}

// The separator goes before each word but the first, so no comma trails and an empty list gives an
// empty string.
std::string Words(const std::vector<uint32_t>& words) {
  std::string text;
  for (uint32_t word : words) text += (text.empty() ? "" : ", ") + Hex(word, 8);
  return text;
}

// What an item call answered; the block comes on lines of its own.
std::string ItemAnswer(const CallResult& r) {
  // Must come first: Run::Item returns early for an empty slot, leaving Status at its initial 0,
  // which would otherwise be shown as an answer.
  if (r.SlotEmpty) return "slot empty: the item was not built";
  std::string text = Format("status %s (%s), value %s (%u)", Hex(r.Status, 2).c_str(), StatusName(r.Status).c_str(),
                            Hex(r.Value, 8).c_str(), r.Value);
  // Either one is enough to show this part. A call made with a null block can leave a BlockSize
  // but no words, and then reads "block of 0 words".
  if (r.BlockSize || !r.Block.empty())
    text += ", blocksize " + std::to_string(r.BlockSize) + ", block of " + Count(r.Block.size(), "word", "words");
  return text;
}

// Eight words a line.
void PrintBlock(const std::vector<uint32_t>& block, std::ostream& out) {
  // The label is the index of the line's first word. Twenty words give block[0], block[8] and
  // block[16], the last line holding four because the end is clamped to the block's size; an empty
  // block prints nothing.
  for (size_t i = 0; i < block.size(); i += 8) {
    const std::vector<uint32_t> line(block.begin() + static_cast<std::ptrdiff_t>(i),
                                     block.begin() + static_cast<std::ptrdiff_t>(std::min(i + 8, block.size())));
    out << Format("      block[%zu]: %s\n", i, Words(line).c_str());
  }
}

// The order of the tests matters: item calls, Load and SetTurboProfile leave Result unset, so they
// have to return before the lines below dereference it.
std::string Answer(const CallResult& r) {
  const Call& call = r.Request;
  if (IsItemCall(call.Op)) return ItemAnswer(r);
  if (call.Op == Operation::Load) return sim::StatusText(r.LoadStatus);
  if (call.Op == Operation::SetTurboProfile) return "returned";
  if (call.Op == Operation::GetTurboProfile)
    return Format("%u (%s)", *r.Result, *r.Result ? "supported" : "not supported");
  if (const auto kind = SensorKindOf(call.Op)) {
    // An unknown code can be called by hand, so the sensor may be null here; the answer then ends
    // after the reading, without a comma or name.
    const Sensor* sensor = FindSensor(*kind, static_cast<uint16_t>(call.Argument));
    return Format("%s (%s%s%s)", Hex(*r.Result, 8).c_str(), ReadingText(r).c_str(), sensor ? ", " : "",
                  sensor ? sensor->Name : "");
  }
  return Format("%u (%s)", *r.Result, Hex(*r.Result, 2).c_str());
}

// Meant for a survey, whose sensor calls are built from kSensors. That is why each lookup below
// can be dereferenced without a null check, unlike in Answer. The titles are indexed by the
// SensorKind value and must stay in the enum's order.
void PrintReadings(const Outcome& outcome, std::ostream& out) {
  constexpr const char* kTitles[] = {"Temperatures", "Voltages", "Fan speeds"};
  std::optional<SensorKind> current;
  for (const CallResult& r : outcome.Calls) {
    const auto kind = SensorKindOf(r.Request.Op);
    if (!kind) continue;
    // A title is printed whenever the kind differs from the previous reading's, so sensors of one
    // kind must be adjacent in the calls or their title repeats. The optional starts empty, which
    // makes the first reading print its title.
    if (kind != current) out << kTitles[static_cast<int>(*kind)] << "\n";
    current = kind;
    const Sensor* sensor = FindSensor(*kind, static_cast<uint16_t>(r.Request.Argument));
    // Readings right-aligned in their column; a missing one told in words.
    out << Format("  %-26s %s  %12s\n", sensor->Name, Hex(sensor->Code, 4).c_str(), ReadingText(r).c_str());
  }
  // A second pass, so this line follows the readings wherever the call stood in the order.
  for (const CallResult& r : outcome.Calls)
    if (r.Request.Op == Operation::GetTurboProfile)
      out << "Turbo profile supported: " << (*r.Result ? "yes" : "no") << "\n";
}

// Option names in order, "|" between them; an unnamed slot is empty.
std::string OptionsText(const Descriptor& d) {
  if (!d.Options) return "";
  std::string text;
  // Unnamed entries keep their separators, so positions can still be counted: "A", none, "B"
  // becomes "A||B".
  for (size_t i = 0; i < d.Options->size(); ++i) text += (i ? "|" : "") + (*d.Options)[i].value_or("");
  return text;
}

bool IsItem(const CallResult& r) { return IsItemCall(r.Request.Op); }

// One line per item: what Get answered. The descriptors follow with
// --descriptors.
void PrintCatalogue(const Outcome& outcome, std::ostream& out) {
  // The widths start at the lengths of the headings "Name" and "Class", so a column is never
  // narrower than its heading. They are measured over every item before the first row is printed,
  // since all rows share them.
  size_t items = 0, nameWidth = 4, classWidth = 5;
  for (const CallResult& r : outcome.Calls)
    if (IsItem(r)) {
      // Empty slots are counted too; they get a row below.
      ++items;
      nameWidth = std::max(nameWidth, r.ItemName.size());
      classWidth = std::max(classWidth, r.ClassName.size());
    }
  // The * width in a printf format takes an int, so the size_t values are converted first.
  const int name = static_cast<int>(nameWidth), cls = static_cast<int>(classWidth);
  out << "\nCatalogue: " << Count(items, "item", "items")
      << " (Status: 0x00 failed, 0x01 ok, 0x02 unsupported, 0x21 ok with the default value)\n";
  out << Format("  %-10s  %-*s  %-*s  %-6s  %-10s  %s\n", "ItemId", name, "Name", cls, "Class", "Status", "Value",
                "Block");
  for (const CallResult& r : outcome.Calls) {
    if (!IsItem(r)) continue;
    // Internal items have no name, and an item that was not built never had its descriptor read;
    // both show "-".
    const std::string id = Hex(r.ItemId, 8), itemName = r.ItemName.empty() ? "-" : r.ItemName;
    if (r.SlotEmpty) {
      out << Format("  %s  %-*s  %-*s  not built\n", id.c_str(), name, itemName.c_str(), cls, r.ClassName.c_str());
      continue;
    }
    const std::string block = r.Block.empty() ? "" : Count(r.Block.size(), "word", "words");
    std::string line = Format("  %s  %-*s  %-*s  %-6s  %s  %s", id.c_str(), name, itemName.c_str(), cls,
                              r.ClassName.c_str(), Hex(r.Status, 2).c_str(), Hex(r.Value, 8).c_str(), block.c_str());
    // A row without a block ends in the padding before that column, which is cut off here.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
  }
}

// The descriptor's fields in decimal but for Flags and Base's code byte;
// options wrap under their column.
void PrintDescriptorRow(const std::string& id, const Descriptor& d, std::ostream& out) {
  // Base is split over two columns: 0x02000064 shows 100 under Base and 0x02 under Code.
  std::string line = Format("  %-10s  %-10s  %8u  %8u  %-4s  %6u  %6u  %6u  %6u  ", id.c_str(), Hex(d.Flags, 8).c_str(),
                            d.Default, d.BaseValue(), Hex(d.BaseCode(), 2).c_str(), d.Step, d.Count, d.Min, d.Max);
  // Taken before any option is added, so it marks where the options start: 84 characters while
  // every number fits its field, more when one is wider.
  const size_t column = line.size();
  const std::string options = OptionsText(d);
  size_t start = 0;
  while (start < options.size()) {
    size_t end = options.size();
    if (line.size() + (end - start) > kColumns) {
      const size_t room = kColumns > line.size() ? kColumns - line.size() : 0;
      const size_t bar = options.rfind('|', start + room);
      if (bar != std::string::npos && bar > start) end = bar + 1;
    }
    line += options.substr(start, end - start);
    start = end;
    if (start < options.size()) line += "\n" + std::string(column, ' ');
  }
  // Without options the line would end in the two spaces that separate the last column.
  line.erase(line.find_last_not_of(' ') + 1);
  out << line << "\n";
}

void PrintDescriptors(const Outcome& outcome, std::ostream& out) {
  out << "\nDescriptors (Base: the first value, and its code byte)\n";
  out << Format("  %-10s  %-10s  %8s  %8s  %-4s  %6s  %6s  %6s  %6s  %s\n", "ItemId", "Flags", "Default", "Base",
                "Code", "Step", "Count", "Min", "Max", "Options");
  // An empty slot has no descriptor to show; its fields would all be the struct's initial zeros.
  for (const CallResult& r : outcome.Calls)
    if (IsItem(r) && !r.SlotEmpty) PrintDescriptorRow(Hex(r.ItemId, 8), r.ItemDescriptor, out);
}

// Only what changed, for the lines under a call; `all` lists every kind,
// "none" where nothing changed.
void PrintChangeLines(const Changes& c, const std::string& indent, bool all, std::ostream& out) {
  // With `all` false an empty kind prints nothing at all, as its loop below also runs zero times.
  // With it true the same kind prints, for example, "CMOS: none".
  auto heading = [&](const char* title, bool empty) {
    if (all || !empty) out << indent << title << (empty ? ": none\n" : ":\n");
  };
  const std::string item = indent + "  ";
  // A variable's byte may be absent on either side of the change; that side shows "(none)" rather
  // than a made-up zero.
  auto byte = [](const std::optional<uint8_t>& b) { return b ? Hex(*b, 2) : std::string("(none)"); };
  heading("Variables", c.Variables.empty());
  for (const VariableChange& v : c.Variables)
    out << item << v.Name << "[" << Hex(v.Offset, 4) << "]: " << byte(v.Old) << " -> " << byte(v.New) << "\n";
  // The c_str() pointers come from temporaries that live until the end of the whole output
  // expression, by which time Format has copied them. Storing such a pointer in a variable first
  // would leave it dangling.
  heading("EC RAM", c.Ec.empty());
  for (const EcChange& e : c.Ec)
    out << item
        << Format("page %u [%s]%s: %s -> %s\n", e.Page, Hex(e.Address, 2).c_str(),
                  e.Fan ? (" fan " + Hex(*e.Fan, 2)).c_str() : "", Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  heading("CMOS", c.Cmos.empty());
  for (const CmosChange& e : c.Cmos)
    out << item << "[" << Hex(e.Index, 2) << "]: " << Hex(e.Old, 2) << " -> " << Hex(e.New, 2) << "\n";
  // An entry without a device number is labelled "chip".
  heading("Super I/O", c.SuperIo.empty());
  for (const SuperIoChange& e : c.SuperIo)
    out << item
        << Format("%s [%s]: %s -> %s\n", e.Device ? ("device " + Hex(*e.Device, 2)).c_str() : "chip",
                  Hex(e.Register, 2).c_str(), Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  heading("Hardware-monitor banks", c.HwmBanks.empty());
  for (const HwmBankChange& e : c.HwmBanks)
    out << item
        << Format("%s [%s]: %s -> %s\n", e.Bank ? ("bank " + std::to_string(*e.Bank)).c_str() : "bank select",
                  Hex(e.Register, 2).c_str(), Hex(e.Old, 2).c_str(), Hex(e.New, 2).c_str());
  // From here on the entries are single writes with the value written, not old and new pairs,
  // hence "<-" instead of "->".
  heading("MSR writes", c.MsrWrites.empty());
  for (const MsrWrite& w : c.MsrWrites) out << item << Hex(w.Msr) << " <- " << Hex(w.Value) << "\n";
  heading("MMIO writes", c.MmioWrites.empty());
  for (const MmioWrite& w : c.MmioWrites)
    out << item << "[" << Hex(w.Address) << "] <- " << Hex(w.Value) << " (" << Count(w.Width, "byte", "bytes") << ")\n";
  // One nonzero count is enough to show both, as in "Ports: 0 reads, 2 writes".
  if (all || c.PortReads || c.PortWrites)
    out << indent << "Ports: " << Count(c.PortReads, "read", "reads") << ", " << Count(c.PortWrites, "write", "writes")
        << "\n";
}

void PrintDescriptorLine(const Descriptor& d, std::ostream& out) {
  out << Format("      descriptor: flags %s, default %u, base %u (code %s), step %u, count %u, min %u, max %u",
                Hex(d.Flags, 8).c_str(), d.Default, d.BaseValue(), Hex(d.BaseCode(), 2).c_str(), d.Step, d.Count,
                d.Min, d.Max);
  // Without an option list the clause is dropped; a list that exists but has no entries still
  // prints it.
  if (d.Options) out << ", options " << OptionsText(d);
  out << "\n";
}

// Each call, its answer, and under it what it changed.
void PrintCalls(const Outcome& outcome, bool descriptors, std::ostream& out) {
  out << "Calls\n";
  for (const CallResult& r : outcome.Calls) {
    const std::string item =
        IsItem(r) ? "[" + (r.ItemName.empty() ? "internal item" : r.ItemName) + ", " + r.ClassName + "]" : "";
    // The answer beside the call where both fit, else under it, and the item
    // under that.
    const std::string line = "  " + r.Request.Text + " -> " + Answer(r) + (item.empty() ? "" : "  " + item);
    // The length includes the item label, so a long label alone can push the answer to its own
    // line.
    if (line.size() <= kColumns)
      out << line << "\n";
    else
      out << "  " << r.Request.Text << "\n      -> " << Answer(r) << "\n" << (item.empty() ? "" : "      " + item + "\n");
    if (IsItem(r)) PrintBlock(r.Block, out);
    if (descriptors && IsItem(r) && !r.SlotEmpty) PrintDescriptorLine(r.ItemDescriptor, out);
    // Passing false keeps a call that changed nothing down to its answer.
    PrintChangeLines(r.CallChanges, "      ", false, out);
  }
}

// Passing true lists each kind, so "none" tells the reader it was looked at.
void PrintChanges(const char* title, const Changes& c, std::ostream& out) {
  out << "\n" << title << "\n";
  PrintChangeLines(c, "  ", true, out);
}

// Uses only the Text of each entry; the Json beside it serves the other output form.
void PrintTrace(const std::string& title, const TraceLog& trace, std::ostream& out) {
  const std::vector<TraceEntry> entries = TraceEntries(trace);
  out << "  " << title << (entries.empty() ? ": no accesses\n" : "\n");
  for (const TraceEntry& entry : entries) out << "    " << entry.Text << "\n";
}

}  // namespace

void PrintText(const Outcome& outcome, const TextOptions& options, std::ostream& out) {
  out << "Board: " << outcome.Board << "\n";
  out << "DriverEntry: " << sim::StatusText(outcome.EntryStatus)
      << " (BoardItemProtocol instances: " << outcome.Instances << ")\n\n";
  // The survey flag picks the layout, and PrintReadings depends on it: its lookups hold only for
  // the calls a survey builds.
  if (outcome.Survey) {
    PrintReadings(outcome, out);
    PrintCatalogue(outcome, out);
    if (options.Descriptors) PrintDescriptors(outcome, out);
  } else {
    PrintCalls(outcome, options.Descriptors, out);
  }
  // The two sections do not overlap: the second starts from the board as DriverEntry left it.
  PrintChanges("Changes by DriverEntry", outcome.EntryChanges, out);
  PrintChanges(outcome.Survey ? "Changes by the survey" : "Changes by the calls", outcome.BoardChanges, out);
  if (!outcome.UnexpectedCalls.empty()) {
    out << "\nFirmware services the driver must not use, called:\n";
    for (const std::string& call : outcome.UnexpectedCalls) out << "  " << call << "\n";
  }
  // Accesses are recorded only if Options::Trace was also set for the run, as main does; otherwise
  // every title here would say "no accesses".
  if (options.Trace) {
    out << "\nTrace\n";
    PrintTrace("DriverEntry", outcome.EntryTrace, out);
    for (const CallResult& r : outcome.Calls) PrintTrace(r.Request.Text, r.Trace, out);
  }
}

}  // namespace boardsim
