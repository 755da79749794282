// What the driver changed on the board: a snapshot of the board's state
// taken at one moment (before DriverEntry, or after it), compared with the
// board at a later one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/ec.h"

namespace boardsim {

struct VariableChange {
  std::string Name;
  uint64_t Offset;
  std::optional<uint8_t> Old;  // none: the byte did not exist
  std::optional<uint8_t> New;
};

// Address 0xFF, the page select, is one register for every page: its
// change is listed once, under page 0. Page 0's 0x44-0x5A carry the fan
// code whose bank they belong to (the fan selected when they were written).
struct EcChange {
  uint8_t Page, Address, Old, New;
  std::optional<uint8_t> Fan;
};

struct CmosChange {
  uint8_t Index, Old, New;
};

// A Super I/O configuration register; the chip's own registers (below 0x30)
// have no logical device.
struct SuperIoChange {
  std::optional<uint8_t> Device;
  uint8_t Register, Old, New;
};

// A hardware-monitor bank register behind ports 0x295/0x296; the bank
// select 0x4E, one register for every bank, has no bank.
struct HwmBankChange {
  std::optional<uint8_t> Bank;
  uint8_t Register, Old, New;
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
  std::vector<SuperIoChange> SuperIo;
  std::vector<HwmBankChange> HwmBanks;
  std::vector<MsrWrite> MsrWrites;
  std::vector<MmioWrite> MmioWrites;
  uint64_t PortReads = 0;
  uint64_t PortWrites = 0;
};

// The board state a snapshot keeps; devices a board lacks are left empty.
struct BoardState {
  std::map<sim::VariableKey, sim::Variable> Variables;
  std::vector<std::array<uint8_t, 256>> EcPages;  // page 0 holds the page select at 0xFF
  std::map<uint8_t, sim::EmbeddedController::FanBank> EcFans;
  std::array<uint8_t, 256> Cmos{};
  std::optional<std::array<uint8_t, 0x30>> SuperIoGlobal;
  std::map<uint8_t, std::array<uint8_t, 0x100>> SuperIoDevices;
  std::optional<std::array<std::array<uint8_t, 256>, 16>> HwmBanks;
  uint8_t HwmBankSelect = 0;
};

class ChangeRecorder {
 public:
  // Takes the snapshot; everything the board records from now on counts.
  explicit ChangeRecorder(sim::Board& board);

  Changes Collect() const;

 private:
  sim::Board& board_;
  BoardState state_;
  size_t msrWrites_;
  size_t memoryWrites_;
  uint64_t portReads_, portWrites_;
};

}  // namespace boardsim
