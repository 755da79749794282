// How a run is shown: readable tables, or one JSON document for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "tools/boardsim/simulate.h"

namespace boardsim {

struct TextOptions {
  // Every board access of DriverEntry and of each call, with each
  // embedded-controller transaction on a line of its own right after the
  // access that completed it.
  bool Trace = false;
  // The items' descriptors: a table after the survey's catalogue, a line
  // under each item call.
  bool Descriptors = false;
};

// Fits 120 columns, but for the options of a descriptor, which wrap.
void PrintText(const Outcome& outcome, const TextOptions& options, std::ostream& out);

// Keys: board, entry_status, instances, catalogue (a survey's: one entry per
// slot with its descriptor and Get answer), calls (each with its own
// changes), entry_changes (what DriverEntry changed), changes (what the
// calls changed), unexpected_calls; with `trace`, entry_trace and a trace in
// every call. The README's table lists every key.
nlohmann::ordered_json ToJson(const Outcome& outcome, bool trace);

}  // namespace boardsim
