// The apply, the read-modify-write of the battery-charging bits and the
// mailbox transfer, each wait bounded by AsmediaMailboxPollLimit.
#include "items/board/usb_charging.h"

#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit PhysicalPointer gAsmediaConfig;

namespace {

// Polls the control byte until (byte & mask) == wanted.
bool WaitMailbox(uint8_t mask, uint8_t wanted) {
  for (uint32_t polls = 0; polls < AsmediaMailboxPollLimit; ++polls)
    if ((gAsmediaConfig.Read8(AsmediaMailboxControl) & mask) == wanted) return true;
  return false;
}

bool WaitMailboxFree() { return WaitMailbox(AsmediaMailboxBusy, 0); }

// Waits for a result word and returns it, then takes it so that the next
// one can come. The high word is read as the controller expects, and unused.
bool TakeResult(uint32_t& word) {
  if (!WaitMailbox(AsmediaMailboxResultReady, AsmediaMailboxResultReady)) return false;
  word = gAsmediaConfig.Read32(AsmediaMailboxResult);
  gAsmediaConfig.Read32(AsmediaMailboxResultHigh);
  const uint8_t control = gAsmediaConfig.Read8(AsmediaMailboxControl);
  gAsmediaConfig.Write8(AsmediaMailboxControl, static_cast<uint8_t>(control | AsmediaMailboxResultReady));
  return true;
}

bool SendPhase(uint32_t word0, uint32_t word1) {
  if (!WaitMailboxFree()) return false;
  gAsmediaConfig.Write32(AsmediaMailboxWord0, word0);
  gAsmediaConfig.Write32(AsmediaMailboxWord1, word1);
  gAsmediaConfig.Write8(AsmediaMailboxControl, AsmediaMailboxStart);
  return true;
}

}  // namespace

bool AsmediaWrite(uint32_t command, uint32_t reg, uint32_t data) {
  return SendPhase(command, reg) && SendPhase(data, 0);
}

// A read answers two result words; the second is the register's value, the
// first is of no use here.
bool AsmediaSetBatteryCharging(uint8_t enable) {
  uint32_t first = 0;
  uint32_t value = 0;
  if (!AsmediaWrite(AsmediaCommandRead, AsmediaBatteryChargingRegister, 0) || !TakeResult(first) ||
      !TakeResult(value))
    return false;
  value = enable ? value | AsmediaBatteryChargingBits : value & ~AsmediaBatteryChargingBits;
  return AsmediaWrite(AsmediaCommandWrite, AsmediaBatteryChargingRegister, value);
}

// A board without the window or the bus has no controller to wait for: that
// is no time-out, and the apply reports none.
bool ApplyUsbBatteryCharging(uint8_t enable) {
  PciExpressMapping window;
  if (!window) return true;
  // 0: the port has no bus assigned; 64 and above lie beyond the window.
  const uint8_t bus = window.Config(0, UsbRootPortDevice, UsbRootPortFunction).Read8(PciSubordinateBusRegister);
  if (bus == 0 || bus >= PciExpressWindowBuses) return true;
  gAsmediaConfig = window.Config(bus, 0, 0);
  return AsmediaSetBatteryCharging(enable);
}
