// A run's trace as people and scripts read it: each board access and each
// EC transaction as the line boardsim prints and as a JSON object of typed
// fields with that line beside them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/boardsim/simulate.h"

namespace boardsim {

struct TraceEntry {
  std::string Text;
  nlohmann::ordered_json Json;  // ends with "text", the same line
};

// In order: each access, and each controller transaction right after the
// access that completed it.
std::vector<TraceEntry> TraceEntries(const TraceLog& trace);

}  // namespace boardsim
