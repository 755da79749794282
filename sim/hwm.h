// The board's hardware-monitor window at ports 0x0A00-0x0AFF: 256 byte
// registers, one per port, that tests and the default board fill with
// readings. A wider access reads or writes consecutive registers.
#pragma once

#include <array>
#include <cstdint>

#include "sim/bus.h"

namespace sim {

class Board;

class HardwareMonitorWindow : public PortDevice {
 public:
  static constexpr uint16_t kBasePort = 0x0A00;

  // Creates a window owned by the board and puts it on its ports.
  static HardwareMonitorWindow& Install(Board& board);

  uint8_t Register(uint8_t index) const { return registers_[index]; }
  void Set(uint8_t index, uint8_t value) { registers_[index] = value; }

  uint32_t PortRead(uint16_t port, uint8_t width) override;
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override;

 private:
  std::array<uint8_t, 256> registers_{};
};

}  // namespace sim
