// The configuration-mode sequences, as the chip's two ports see them.
#include "hw/superio.h"

#include "hw/port.h"

namespace {

constexpr IndexedPorts kSioPorts = {SioIndexPort, SioDataPort};

}  // namespace

void SioEnterConfig() {
  PortWrite8(SioIndexPort, SioEnterKey);
  PortWrite8(SioIndexPort, SioEnterKey);
}

void SioExitConfig() { PortWrite8(SioIndexPort, SioExitKey); }

void SioSelectDevice(uint8_t device) { SioWrite(SioLogicalDeviceSelect, device); }

uint8_t SioRead(uint8_t reg) { return IndexedRead8(kSioPorts, reg); }

void SioWrite(uint8_t reg, uint8_t value) { IndexedWrite8(kSioPorts, reg, value); }

namespace {

// Enter, select the device, rewrite the register with `clear` cleared and
// `set` set, leave.
void SioUpdateBits(uint8_t device, uint8_t reg, uint8_t clear, uint8_t set) {
  SioConfigMode config;
  SioSelectDevice(device);
  IndexedUpdate8(kSioPorts, reg, static_cast<uint8_t>(~clear), set);
}

}  // namespace

void SioSetBits(uint8_t device, uint8_t reg, uint8_t mask) { SioUpdateBits(device, reg, 0, mask); }

void SioClearBits(uint8_t device, uint8_t reg, uint8_t mask) { SioUpdateBits(device, reg, mask, 0); }
