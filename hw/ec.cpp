#include "hw/ec.h"

#include "hw/port.h"

namespace {

// Polls back to back, with no delay between reads.
bool WaitForStatus(uint8_t mask, uint8_t wanted) {
  for (uint32_t polls = 0; polls < EcPollLimit; ++polls)
    if ((PortRead8(EcCommandPort) & mask) == wanted) return true;
  return false;
}

bool WaitInputFree() { return WaitForStatus(EcStatusBusyMask, 0); }

bool WaitWrite(uint16_t port, uint8_t byte) {
  if (!WaitInputFree()) return false;
  PortWrite8(port, byte);
  return WaitInputFree();
}

}  // namespace

bool EcWaitWriteCommand(uint8_t command) { return WaitWrite(EcCommandPort, command); }

bool EcWaitWriteData(uint8_t data) { return WaitWrite(EcDataPort, data); }

uint8_t EcRead(uint8_t address) {
  if (!EcWaitWriteCommand(EcCommandRead) || !EcWaitWriteData(address)) return 0xFF;
  if (!WaitForStatus(EcStatusObf, EcStatusObf)) return 0xFF;
  return PortRead8(EcDataPort);
}

void EcWrite(uint8_t address, uint8_t value) {
  if (EcWaitWriteCommand(EcCommandWrite) && EcWaitWriteData(address)) EcWaitWriteData(value);
}
