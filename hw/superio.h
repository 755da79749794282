// The Super I/O chip's configuration space on ports 0x2E/0x2F: configuration
// mode, the logical-device select and register access inside that mode.
// Every sequence enters and leaves configuration mode within one operation;
// nothing the chip answers is checked.
#pragma once

#include <stdint.h>

inline constexpr uint16_t SioIndexPort = 0x2E;  // register number, and the enter and exit keys
inline constexpr uint16_t SioDataPort = 0x2F;   // value of the register named at the index port

inline constexpr uint8_t SioEnterKey = 0x87;  // written twice in a row
inline constexpr uint8_t SioExitKey = 0xAA;
inline constexpr uint8_t SioLogicalDeviceSelect = 0x07;

// Chip-global multi-function register; bit 4 gates the fan controllers'
// temperature-source selects.
inline constexpr uint8_t SioFanSourceControl = 0x28;
inline constexpr uint8_t SioFanSourceUnlock = 0x10;
inline constexpr uint8_t SioFanSourceDevice = 7;

void SioEnterConfig();
void SioExitConfig();
// Inside configuration mode: each names the register at the index port, then
// moves its value through the data port.
void SioSelectDevice(uint8_t device);
uint8_t SioRead(uint8_t reg);
void SioWrite(uint8_t reg, uint8_t value);

// Configuration mode for the life of the object.
class SioConfigMode {
 public:
  SioConfigMode() { SioEnterConfig(); }
  ~SioConfigMode() { SioExitConfig(); }
  SioConfigMode(const SioConfigMode&) = delete;
  SioConfigMode& operator=(const SioConfigMode&) = delete;
};

// ORs `mask` into register `reg` of logical device `device`: enter, select
// the device, read the register and write it back with the mask, leave.
void SioSetBits(uint8_t device, uint8_t reg, uint8_t mask);
// The same sequence clearing `mask` in the register.
void SioClearBits(uint8_t device, uint8_t reg, uint8_t mask);
