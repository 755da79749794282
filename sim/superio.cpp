/*
 * Models the chip as a small state machine on two ports: locked until the key sequence arrives,
 * after which an index write picks the register that the data port reads or writes. Register and
 * SetRegister reach the same storage without needing configuration mode.
 */
#include "sim/superio.h"

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {
constexpr uint16_t kIndexPort = 0x2E;
constexpr uint16_t kDataPort = 0x2F;
constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;
}  // namespace

SuperIo& SuperIo::Install(Board& board) {
  auto& chip = board.Own(std::make_unique<SuperIo>());
  board.Ports().Attach(kIndexPort, kDataPort, chip);
  return chip;
}

// Creates a device's registers, zeroed, on first touch, even for a read through the data port;
// Register looks without creating.
uint8_t& SuperIo::Slot(uint8_t device, uint8_t reg) {
  return reg < kFirstDeviceRegister ? global_[reg] : devices_[device][reg];
}

uint8_t SuperIo::Register(uint8_t device, uint8_t reg) const {
  if (reg < kFirstDeviceRegister) return global_[reg];
  auto it = devices_.find(device);
  return it == devices_.end() ? 0 : it->second[reg];
}

void SuperIo::SetRegister(uint8_t device, uint8_t reg, uint8_t value) { Slot(device, reg) = value; }

uint32_t SuperIo::PortRead(uint16_t port, uint8_t) {
  if (!configMode_) return 0xFF;
  return port == kIndexPort ? index_ : Slot(SelectedDevice(), index_);
}

void SuperIo::PortWrite(uint16_t port, uint8_t, uint32_t value) {
  const auto byte = static_cast<uint8_t>(value);
  if (!configMode_) {
    if (port != kIndexPort) return;
    // The two keys must be consecutive index writes: 0x87, 0x00, 0x87 leaves the chip locked, with
    // the last 0x87 counting as a first key.
    const bool second = halfEntered_ && byte == kEnterKey;
    halfEntered_ = !second && byte == kEnterKey;
    if (second) {
      configMode_ = true;
      ++entries_;
    }
    return;
  }
  if (port == kIndexPort) {
    // Inside configuration mode the enter key is just another register
    // number, so entering again changes nothing.
    if (byte == kExitKey)
      configMode_ = false;
    else
      index_ = byte;
    return;
  }
  // Logged first, since a write to register 0x07 changes SelectedDevice().
  writes_.push_back({SelectedDevice(), index_, byte});
  Slot(SelectedDevice(), index_) = byte;
}

}  // namespace sim
