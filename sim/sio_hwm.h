// The Super I/O chip's hardware monitor behind index port 0x295 and data port
// 0x296: sixteen banks of 256 byte registers, register 0x4E (reached from
// every bank) choosing the bank in its low four bits. The chip answers these
// ports whether or not its configuration space is in configuration mode.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/bus.h"

namespace sim {

class Board;

class SioHardwareMonitor : public PortDevice {
 public:
  static constexpr uint16_t kIndexPort = 0x295;
  static constexpr uint16_t kDataPort = 0x296;
  static constexpr uint8_t kBankSelect = 0x4E;

  // A data-port write with the bank selected when it was made (the bank
  // select register itself logs the bank it was written from).
  struct Write {
    uint8_t Bank;
    uint8_t Register;
    uint8_t Value;
    bool operator==(const Write&) const = default;
  };

  static SioHardwareMonitor& Install(Board& board);

  uint8_t Bank() const { return select_ & 0x0F; }
  uint8_t BankSelect() const { return select_; }
  void SetBankSelect(uint8_t value) { select_ = value; }
  uint8_t Register(uint8_t bank, uint8_t reg) const;
  void SetRegister(uint8_t bank, uint8_t reg, uint8_t value);

  const std::vector<Write>& Writes() const { return writes_; }
  // Every bank's registers as they stand (0x4E is BankSelect(), not these).
  const std::array<std::array<uint8_t, 256>, 16>& Banks() const { return banks_; }
  void ClearWrites() { writes_.clear(); }

  uint32_t PortRead(uint16_t port, uint8_t width) override;
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override;

 private:
  uint8_t index_ = 0;
  uint8_t select_ = 0;
  std::array<std::array<uint8_t, 256>, 16> banks_{};
  std::vector<Write> writes_;
};

}  // namespace sim
