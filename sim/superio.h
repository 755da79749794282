// The board's Super I/O chip as its configuration space shows it on ports
// 0x2E/0x2F: 0x87 written twice to the index port enters configuration mode,
// 0xAA leaves it; inside, the index port names a register and the data port
// moves its value. Registers 0x00-0x2F are the chip's own (register 0x07
// selects the logical device); registers 0x30-0xFF belong to the selected
// logical device. Outside configuration mode the chip ignores the data port
// and both ports read 0xFF.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/bus.h"

namespace sim {

class Board;

class SuperIo : public PortDevice {
 public:
  static constexpr uint8_t kFirstDeviceRegister = 0x30;

  // A data-port write inside configuration mode, with the logical device
  // selected when it was made.
  struct ConfigWrite {
    uint8_t Device;
    uint8_t Register;
    uint8_t Value;
    bool operator==(const ConfigWrite&) const = default;
  };

  // Creates a chip owned by the board and puts it on its ports.
  static SuperIo& Install(Board& board);

  // A chip-global register below 0x30 whatever the device; the device's own
  // register from 0x30 up.
  uint8_t Register(uint8_t device, uint8_t reg) const;
  void SetRegister(uint8_t device, uint8_t reg, uint8_t value);

  bool InConfigMode() const { return configMode_; }
  uint8_t SelectedDevice() const { return global_[kDeviceSelect]; }
  uint32_t Entries() const { return entries_; }  // times configuration mode was entered
  const std::vector<ConfigWrite>& Writes() const { return writes_; }
  // Every register as it stands: the chip's own, and each logical device's
  // that has been written (a device never written reads 0).
  const std::array<uint8_t, kFirstDeviceRegister>& GlobalRegisters() const { return global_; }
  const std::map<uint8_t, std::array<uint8_t, 0x100>>& DeviceRegisters() const { return devices_; }
  void ClearWrites() { writes_.clear(); }

  uint32_t PortRead(uint16_t port, uint8_t width) override;
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override;

 private:
  static constexpr uint8_t kDeviceSelect = 0x07;
  uint8_t& Slot(uint8_t device, uint8_t reg);

  bool configMode_ = false;
  bool halfEntered_ = false;  // one enter key seen outside configuration mode
  uint8_t index_ = 0;
  uint32_t entries_ = 0;
  std::array<uint8_t, kFirstDeviceRegister> global_{};
  std::map<uint8_t, std::array<uint8_t, 0x100>> devices_;
  std::vector<ConfigWrite> writes_;
};

}  // namespace sim
