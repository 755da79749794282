// The configuration-mode sequences, as the chip's two ports see them.
#include "hw/superio.h"

#include "hw/port.h"

void SioEnterConfig() {
  PortWrite8(SioIndexPort, SioEnterKey);
  PortWrite8(SioIndexPort, SioEnterKey);
}

void SioExitConfig() { PortWrite8(SioIndexPort, SioExitKey); }

void SioSelectDevice(uint8_t device) { SioWrite(SioLogicalDeviceSelect, device); }

uint8_t SioRead(uint8_t reg) {
  PortWrite8(SioIndexPort, reg);
  return PortRead8(SioDataPort);
}

void SioWrite(uint8_t reg, uint8_t value) {
  PortWrite8(SioIndexPort, reg);
  PortWrite8(SioDataPort, value);
}

namespace {

// Enter, select the device, rewrite the register with `clear` cleared and
// `set` set, leave. The register is named once for both its read and its
// write-back.
void SioUpdateBits(uint8_t device, uint8_t reg, uint8_t clear, uint8_t set) {
  SioConfigMode config;
  SioSelectDevice(device);
  PortWrite8(SioIndexPort, reg);
  PortWrite8(SioDataPort, static_cast<uint8_t>((PortRead8(SioDataPort) & ~clear) | set));
}

}  // namespace

void SioSetBits(uint8_t device, uint8_t reg, uint8_t mask) { SioUpdateBits(device, reg, 0, mask); }

void SioClearBits(uint8_t device, uint8_t reg, uint8_t mask) { SioUpdateBits(device, reg, mask, 0); }
