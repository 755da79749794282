// The handshake, with one budget of status reads per operation.
#include "hw/ec.h"

#include "hw/port.h"

namespace {

// The status reads left to one EC operation. Polls read the status register
// back to back, with no delay between reads.
class EcPolls {
 public:
  // A status that shows no controller spends the whole budget: this wait and
  // every later one of the operation time out at once.
  bool WaitFor(uint8_t mask, uint8_t wanted) {
    while (left_ > 0) {
      --left_;
      const uint8_t status = PortRead8(EcCommandPort);
      if (status == EcStatusNoController) {
        left_ = 0;
        return false;
      }
      if ((status & mask) == wanted) return true;
    }
    return false;
  }

  // Bits 1 and 2 clear: the controller takes a byte, and has taken the last.
  bool WaitInputFree() { return WaitFor(EcStatusBusyMask, 0); }

  bool Send(uint16_t port, uint8_t byte) {
    if (!WaitInputFree()) return false;
    PortWrite8(port, byte);
    return WaitInputFree();
  }

 private:
  uint32_t left_ = EcPollLimit;
};

}  // namespace

bool EcWaitWriteCommand(uint8_t command) { return EcPolls().Send(EcCommandPort, command); }

bool EcWaitWriteData(uint8_t data) { return EcPolls().Send(EcDataPort, data); }

bool EcTryRead(uint8_t address, uint8_t& value) {
  EcPolls polls;
  if (!polls.Send(EcCommandPort, EcCommandRead) || !polls.Send(EcDataPort, address) ||
      !polls.WaitFor(EcStatusObf, EcStatusObf))
    return false;
  value = PortRead8(EcDataPort);
  return true;
}

uint8_t EcRead(uint8_t address) {
  uint8_t value = 0xFF;
  EcTryRead(address, value);
  return value;
}

bool EcTryWrite(uint8_t address, uint8_t value) {
  EcPolls polls;
  return polls.Send(EcCommandPort, EcCommandWrite) && polls.Send(EcDataPort, address) &&
         polls.Send(EcDataPort, value);
}

void EcWrite(uint8_t address, uint8_t value) { EcTryWrite(address, value); }

bool EcUpdateBits(uint8_t address, uint8_t clear, uint8_t set) {
  uint8_t value = 0;
  if (!EcTryRead(address, value)) return false;
  return EcTryWrite(address, static_cast<uint8_t>((value & ~clear) | set));
}

uint8_t EcSequence::Read(uint8_t address) {
  uint8_t value = 0xFF;
  TryRead(address, value);
  return value;
}
