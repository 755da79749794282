// The board's embedded controller behind ports 0x62/0x66: three 256-byte RAM
// pages (address 0xFF selects the page from any page), the ACPI command/data
// handshake with IBF, the controller's busy bit 2 and OBF, the commands 0x80
// (read), 0x81 (write) and 0xB0 (with two data bytes), a log of completed
// transactions, and fault modes for boards whose controller misbehaves.
// Page 0's addresses 0x44-0x5A are banked: each fan code has its own, and
// the last byte written to 0x43 (the fan select) picks the bank they reach.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/bus.h"

namespace sim {

class Board;

class EmbeddedController : public PortDevice {
 public:
  enum class Mode {
    Normal,      // takes each byte before the next status read, answers at once
    Absent,      // nothing on the ports: every read floats to 0xFF
    StuckBusy,   // IBF never clears
    NeverReady,  // takes bytes, but a read never sets OBF
    Slow,        // each byte shows IBF for `polls` status reads; a read's
                 // result then shows OBF `polls` reads after the one that
                 // showed its address taken
    EarlyResult, // a read's result is in the output buffer (OBF) at once,
                 // while bit 2 stays set for `polls` more status reads
  };

  struct Transaction {
    uint8_t Command;
    uint8_t Page;     // page selected when the transaction ran
    uint8_t Address;  // read and write
    uint8_t Value;    // byte read or written
    std::vector<uint8_t> Data;  // the data bytes of other commands
    bool operator==(const Transaction&) const = default;
  };

  // Creates a controller owned by the board and puts it on its ports.
  static EmbeddedController& Install(Board& board);

  void SetMode(Mode mode, uint32_t polls = 0) {
    mode_ = mode;
    slowPolls_ = polls;
  }
  Mode GetMode() const { return mode_; }
  // Busy with work of its own for the next `polls` status reads: bit 2 set
  // with IBF clear, OBF as it stands, nothing else moving meanwhile.
  void SetBusyPolls(uint32_t polls) { busyPolls_ = polls; }

  static constexpr uint8_t kFanSelect = 0x43, kFirstFanRegister = 0x44, kLastFanRegister = 0x5A;
  static constexpr size_t kFanBankSize = kLastFanRegister - kFirstFanRegister + 1;
  using FanBank = std::array<uint8_t, kFanBankSize>;
  static constexpr bool IsFanRegister(uint8_t page, uint8_t address) {
    return page == 0 && address >= kFirstFanRegister && address <= kLastFanRegister;
  }

  uint8_t Page() const { return page_; }
  // Page 0's 0x44-0x5A reach the bank of the fan selected now (EC[0x43]).
  uint8_t Ram(uint8_t page, uint8_t address) const;
  void SetRam(uint8_t page, uint8_t address, uint8_t value);
  // The pages as flat bytes; page 0's banked addresses are not among them
  // (they read 0 here), FanBanks() holds them.
  const std::array<std::array<uint8_t, 256>, 3>& Pages() const { return ram_; }

  // One fan code's 0x44-0x5A, whatever fan is selected; a bank never
  // written reads 0.
  uint8_t FanRam(uint8_t fan, uint8_t address) const;
  void SetFanRam(uint8_t fan, uint8_t address, uint8_t value);
  const std::map<uint8_t, FanBank>& FanBanks() const { return fanBanks_; }

  const std::vector<Transaction>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  uint32_t PortRead(uint16_t port, uint8_t width) override;
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override;

 private:
  enum class Phase { Idle, Address, Data, CommandData };
  uint8_t Status();
  void Accept(bool isCommand, uint8_t byte);
  uint8_t ReadRam(uint8_t address) const;
  void WriteRam(uint8_t address, uint8_t value);

  Mode mode_ = Mode::Normal;
  uint32_t slowPolls_ = 0;
  uint32_t busyPolls_ = 0;
  std::array<std::array<uint8_t, 256>, 3> ram_{};
  std::map<uint8_t, FanBank> fanBanks_;
  uint8_t page_ = 0;
  bool ibf_ = false;
  bool obf_ = false;
  uint32_t pollsUntilTaken_ = 0;
  uint32_t pollsUntilOutput_ = 0;
  bool outputPending_ = false;
  uint8_t output_ = 0;
  Phase phase_ = Phase::Idle;
  Transaction current_{};
  size_t dataExpected_ = 0;
  std::vector<Transaction> log_;
};

}  // namespace sim
