// The chipset's GPIO pad configuration space at 0xFD000000: byte registers at
// (port << 16) | offset. Every byte reads 0 until written or seeded; the
// device keeps what is written and logs each write.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/memory.h"

namespace sim {

class Board;

class GpioPads : public MmioDevice {
 public:
  static constexpr uint64_t kBase = 0xFD000000;
  static constexpr uint64_t kSize = 0x01000000;

  struct Write {
    uint8_t Port;
    uint16_t Offset;
    uint8_t Value;
    bool operator==(const Write&) const = default;
  };

  static GpioPads& Install(Board& board);

  uint8_t Byte(uint8_t port, uint16_t offset) const;
  void SetByte(uint8_t port, uint16_t offset, uint8_t value);

  const std::vector<Write>& Writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }

  uint64_t MmioRead(uint64_t offset, uint8_t width) override;
  void MmioWrite(uint64_t offset, uint8_t width, uint64_t value) override;

 private:
  std::map<uint64_t, uint8_t> bytes_;
  std::vector<Write> writes_;
};

}  // namespace sim
