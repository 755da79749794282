// The JSON document of a run. Every key is in the README's table; a test
// holds the two together. Numbers that can exceed 2^53 (MSR and 64-bit
// memory words) also come as "0x..." strings, which every JSON reader keeps
// exactly.
#include "sim/firmware.h"
#include "tools/boardsim/report.h"
#include "tools/boardsim/trace_view.h"

namespace boardsim {

namespace {

using nlohmann::ordered_json;

// Builds the JSON document of a finished run from its Outcome. ToJson writes the run's own fields
// and one object per call through CallJson; ChangesJson serves both the single calls and the run
// as a whole. A survey also gets a catalogue, made from the same call results. The objects keep
// insertion order, so the order of the statements is the order of the keys in the output. A
// default-constructed ordered_json is null and stands for an absent value.
ordered_json OrNull(const std::optional<uint8_t>& b) { return b ? ordered_json(*b) : ordered_json(); }

ordered_json TraceJson(const TraceLog& trace) {
  ordered_json entries = ordered_json::array();
  // Moves each entry's Json out, since the entry is not used again here.
  for (TraceEntry& entry : TraceEntries(trace)) entries.push_back(std::move(entry.Json));
  return entries;
}

ordered_json ChangesJson(const Changes& c) {
  ordered_json changes;
  // Each list is created before its loop, so a reader finds an empty array and not a missing key
  // when nothing changed.
  changes["variables"] = ordered_json::array();
  for (const VariableChange& v : c.Variables)
    changes["variables"].push_back({{"name", v.Name}, {"offset", v.Offset}, {"old", OrNull(v.Old)}, {"new", OrNull(v.New)}});
  changes["ec"] = ordered_json::array();
  for (const EcChange& e : c.Ec) {
    ordered_json change = {{"page", e.Page}, {"address", e.Address}, {"old", e.Old}, {"new", e.New}};
    // Only banked fan registers carry this key; for the others it is left out, unlike "ldn" and
    // "bank" below, which are written as null.
    if (e.Fan) change["fan"] = *e.Fan;
    changes["ec"].push_back(std::move(change));
  }
  changes["cmos"] = ordered_json::array();
  for (const CmosChange& e : c.Cmos) changes["cmos"].push_back({{"index", e.Index}, {"old", e.Old}, {"new", e.New}});
  changes["superio"] = ordered_json::array();
  for (const SuperIoChange& e : c.SuperIo)
    changes["superio"].push_back({{"ldn", OrNull(e.Device)}, {"register", e.Register}, {"old", e.Old}, {"new", e.New}});
  changes["hwm_banks"] = ordered_json::array();
  for (const HwmBankChange& e : c.HwmBanks)
    changes["hwm_banks"].push_back({{"bank", OrNull(e.Bank)}, {"register", e.Register}, {"old", e.Old}, {"new", e.New}});
  changes["msr_writes"] = ordered_json::array();
  for (const MsrWrite& w : c.MsrWrites)
    changes["msr_writes"].push_back({{"msr", w.Msr}, {"value", w.Value}, {"value_hex", Hex(w.Value)}});
  changes["mmio_writes"] = ordered_json::array();
  for (const MmioWrite& w : c.MmioWrites)
    changes["mmio_writes"].push_back(
        {{"address", w.Address}, {"width", w.Width}, {"value", w.Value}, {"value_hex", Hex(w.Value)}});
  changes["ports"] = {{"reads", c.PortReads}, {"writes", c.PortWrites}};
  return changes;
}

ordered_json CallJson(const CallResult& r) {
  ordered_json call = {{"call", r.Request.Text}};
  // The operation decides the shape of the object: an item call has the item's fields, Load has a
  // status text as its result, and the others have a number or null.
  if (IsItemCall(r.Request.Op)) {
    call["name"] = r.ItemName.empty() ? ordered_json() : ordered_json(r.ItemName);
    call["class"] = r.ClassName;
    call["built"] = !r.SlotEmpty;
    // An empty slot gave no answer, so these keys are left out; zeros would look like something
    // the item returned.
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
  // Adds the decoded reading beside the raw result for the three sensor operations. Result is
  // dereferenced directly, so it must be set for them. The cast to 16 bits loses nothing of a
  // parsed call, as ParseCall limits sensor codes to 0xFFFF.
  if (const auto kind = SensorKindOf(r.Request.Op)) {
    const Reading reading =
        Decode(*kind, FindSensor(*kind, static_cast<uint16_t>(r.Request.Argument)), r.SensorBuilt, *r.Result);
    // Written even when there is no reading: a CPU fan that answers 0 gives reading 0.0, unit
    // "RPM" and no_reading "stopped", so a reader has to check the last one first.
    call["reading"] = reading.Value;
    call["unit"] = reading.Unit;
    call["no_reading"] = reading.Missing ? ordered_json(NoReadingKey(*reading.Missing)) : ordered_json();
  }
  call["changes"] = ChangesJson(r.CallChanges);
  return call;
}

// One entry per slot in chain order: the descriptor and what Get answered.
ordered_json CatalogueJson(const Outcome& outcome) {
  ordered_json catalogue = ordered_json::array();
  for (const CallResult& r : outcome.Calls) {
    // Sensor calls, Load and the like have no item to describe and appear under "calls" only.
    if (!IsItemCall(r.Request.Op)) continue;
    ordered_json entry = {{"id", r.ItemId},
                          {"name", r.ItemName.empty() ? ordered_json() : ordered_json(r.ItemName)},
                          {"class", r.ClassName},
                          {"built", !r.SlotEmpty}};
    // As in CallJson, an empty slot keeps its identity fields and "built": false but gets no
    // descriptor or answer.
    if (!r.SlotEmpty) {
      const Descriptor& d = r.ItemDescriptor;
      entry["flags"] = d.Flags;
      entry["default"] = d.Default;
      entry["base"] = d.Base;
      entry["base_value"] = d.BaseValue();
      entry["base_code"] = d.BaseCode();
      entry["step"] = d.Step;
      entry["count"] = d.Count;
      entry["min"] = d.Min;
      entry["max"] = d.Max;
      entry["options"] = ordered_json();
      // Null means the descriptor has no option list at all. Within a list an unnamed option
      // becomes a null element, so positions are kept: "A", none, "C" gives ["A", null, "C"].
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

// With trace false the trace keys are absent, both in the calls and at the top level.
ordered_json ToJson(const Outcome& outcome, bool trace) {
  ordered_json doc;
  doc["board"] = outcome.Board;
  doc["entry_status"] = sim::StatusText(outcome.EntryStatus);
  doc["instances"] = outcome.Instances;
  // The surveyed item calls are listed again in full under "calls", with their blocks and changes.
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
