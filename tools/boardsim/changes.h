// What the driver changed on the board: a snapshot of the board's state taken
// before DriverEntry, compared with the board after the last call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"

namespace boardsim {

struct VariableChange {
  std::string Name;
  uint64_t Offset;
  std::optional<uint8_t> Old;  // none: the byte did not exist
  std::optional<uint8_t> New;
};

// Address 0xFF, the page select, is one register for every page: its
// change is listed once, under page 0.
struct EcChange {
  uint8_t Page, Address, Old, New;
};

struct CmosChange {
  uint8_t Index, Old, New;
};

struct MsrWrite {
  uint32_t Msr;
  uint64_t Value;
};

struct MmioWrite {
  uint64_t Address;
  uint8_t Width;
  uint64_t Value;
};

struct Changes {
  std::vector<VariableChange> Variables;
  std::vector<EcChange> Ec;
  std::vector<CmosChange> Cmos;
  std::vector<MsrWrite> MsrWrites;
  std::vector<MmioWrite> MmioWrites;
  uint64_t PortReads = 0;
  uint64_t PortWrites = 0;
};

// EC RAM by page; none on a board without an embedded controller.
using EcRam = std::vector<std::array<uint8_t, 256>>;

class ChangeRecorder {
 public:
  // Takes the snapshot; everything the board records from now on counts.
  explicit ChangeRecorder(sim::Board& board);

  Changes Collect() const;

 private:
  sim::Board& board_;
  std::map<sim::VariableKey, sim::Variable> variables_;
  EcRam ec_;
  std::array<uint8_t, 256> cmos_;
  size_t msrWrites_;
  size_t memoryWrites_;
  uint64_t portReads_, portWrites_;
};

}  // namespace boardsim
