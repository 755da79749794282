// One boardsim run: a board (the default board, with a board file over it),
// a fresh copy of the driver image, DriverEntry, the calls in order, and
// what the driver answered and changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/ec.h"
#include "sim/trace.h"
#include "tools/boardsim/calls.h"
#include "tools/boardsim/changes.h"
#include "uefi/uefi.h"

namespace boardsim {

struct Options {
  std::optional<std::string> BoardFile;
  std::vector<Call> Calls;  // none: survey the board (every reading and every item's Get)
  // Record every board access for the trace; without it the traces stay
  // empty (a call can make millions of memory reads).
  bool Trace = false;
};

// A transaction the embedded controller completed, placed after the first
// `After` accesses of the trace it belongs to.
struct EcTransaction {
  size_t After;
  sim::EmbeddedController::Transaction Transaction;
};

// The board accesses of DriverEntry or of one call, and the controller
// transactions they completed, in order.
struct TraceLog {
  std::vector<sim::Access> Accesses;
  std::vector<EcTransaction> Ec;
  // The hardware-monitor bank selected when the trace began, so each access
  // to ports 0x295/0x296 can name the bank it reaches.
  uint8_t HwmBank = 0;
  // The EC fan selected when the trace began (page 0's 0x43), so each
  // transaction on page 0's 0x44-0x5A can name the fan whose bank it reaches.
  uint8_t EcFan = 0;
};

// An item's descriptor as GetDescriptor fills it; option names in order,
// a null entry as none.
struct Descriptor {
  uint32_t Flags = 0, Default = 0;
  int32_t Base = 0;
  // Base packs a code byte (bits 24-31) over the first value of the range.
  uint32_t BaseValue() const { return static_cast<uint32_t>(Base) & 0xFFFFFF; }
  uint8_t BaseCode() const { return static_cast<uint8_t>(static_cast<uint32_t>(Base) >> 24); }
  uint32_t Step = 0, Count = 0, Min = 0, Max = 0;
  std::optional<std::vector<std::optional<std::string>>> Options;  // none: no option list
};

struct CallResult {
  Call Request;
  // Protocol operations: what the operation returned (none for SetTurboProfile).
  std::optional<uint32_t> Result;
  // Sensor operations: whether the item behind the code was built.
  bool SensorBuilt = true;
  // Load: what the second copy's DriverEntry returned.
  EFI_STATUS LoadStatus = EFI_SUCCESS;
  // Item calls: the item (internal items have no name), and the request as
  // the item left it.
  std::string ItemName;
  std::string ClassName;
  bool SlotEmpty = false;  // the item was not built
  uint32_t ItemId = 0;
  Descriptor ItemDescriptor;
  uint32_t Status = 0, Value = 0, BlockSize = 0;
  std::vector<uint32_t> Block;
  // The board accesses the call made, and what it changed.
  TraceLog Trace;
  Changes CallChanges;
};

struct Outcome {
  std::string Board;  // the board file, or the built-in board
  bool Survey = false;
  EFI_STATUS EntryStatus = EFI_SUCCESS;
  TraceLog EntryTrace;
  std::vector<CallResult> Calls;
  size_t Instances = 0;  // BoardItemProtocol instances in the protocol database
  Changes EntryChanges;  // what DriverEntry changed
  // What the calls (or the survey's calls) changed, from the board after
  // DriverEntry to the board after the last call.
  Changes BoardChanges;
  std::vector<std::string> UnexpectedCalls;  // firmware services the driver must not use
};

// Throws UsageError for a call the catalogue cannot take (an unknown ItemId),
// sim::BoardFileError for a board file that cannot be applied.
Outcome Simulate(const Options& options);

}  // namespace boardsim
