/*
 * Maps a block of port I/O onto an array of byte registers, with the lowest port in the lowest
 * byte of a wide access. Reads and writes share the array with Register and Set.
 */
#include "sim/hwm.h"

#include <memory>

#include "sim/board.h"

namespace sim {

HardwareMonitorWindow& HardwareMonitorWindow::Install(Board& board) {
  auto& window = board.Own(std::make_unique<HardwareMonitorWindow>());
  board.Ports().Attach(kBasePort, kBasePort + 0xFF, window);
  return window;
}

// Bytes past the window's last register float.
uint32_t HardwareMonitorWindow::PortRead(uint16_t port, uint8_t width) {
  uint32_t value = 0;
  for (uint8_t i = 0; i < width; ++i) {
    // A 4-byte read at 0x0AFE takes registers 0xFE and 0xFF, then fills the upper two bytes with
    // 0xFF.
    const uint32_t index = port - kBasePort + i;
    const uint32_t byte = index < registers_.size() ? registers_[index] : 0xFF;
    value |= byte << (8 * i);
  }
  return value;
}

void HardwareMonitorWindow::PortWrite(uint16_t port, uint8_t width, uint32_t value) {
  for (uint8_t i = 0; i < width; ++i) {
    const uint32_t index = port - kBasePort + i;
    // Bytes beyond the array are dropped.
    if (index < registers_.size()) registers_[index] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace sim
