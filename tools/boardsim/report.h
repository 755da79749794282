// How a run is shown: readable tables, or one JSON document for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "tools/boardsim/simulate.h"

namespace boardsim {

// With `trace`, every board access of DriverEntry and of each call follows,
// with each embedded-controller transaction on a line of its own right after
// the access that completed it.
void PrintText(const Outcome& outcome, bool trace, std::ostream& out);

// Keys: board, entry_status, instances, catalogue (a survey's: one entry per
// slot with its descriptor and Get answer), calls, entry_changes (what
// DriverEntry changed), changes (what the calls changed), unexpected_calls;
// with `trace`, entry_trace and a trace in every call.
nlohmann::ordered_json ToJson(const Outcome& outcome, bool trace);

}  // namespace boardsim
