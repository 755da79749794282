// CMOS RAM with both banks: index/data ports 0x70/0x71 reach the lower 128
// bytes and 0x72/0x73 the upper 128. Each bank latches the index last
// written to its index port; bit 7 of the index selects nothing (on the lower
// bank it is the NMI mask on real chipsets).
#pragma once

#include <array>
#include <cstdint>

#include "sim/bus.h"

namespace sim {

class Cmos : public PortDevice {
 public:
  // Bytes by catalogue index: 0x00-0x7F lower bank, 0x80-0xFF upper bank.
  uint8_t Byte(uint8_t index) const { return bytes_[index]; }
  void SetByte(uint8_t index, uint8_t value) { bytes_[index] = value; }
  const std::array<uint8_t, 256>& Bytes() const { return bytes_; }

  uint32_t PortRead(uint16_t port, uint8_t width) override;
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override;

 private:
  std::array<uint8_t, 256> bytes_{};
  uint8_t index_[2] = {0, 0};
};

}  // namespace sim
