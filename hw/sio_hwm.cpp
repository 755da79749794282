// The hardware monitor's register access, bank select and source-select
// bracket, as its two ports and the configuration ports see them.
#include "hw/sio_hwm.h"

#include "hw/port.h"
#include "hw/superio.h"

namespace {

constexpr IndexedPorts kHwmPorts = {HwmIndexPort, HwmDataPort};

}  // namespace

uint8_t HwmReadSelected(uint8_t reg) { return IndexedRead8(kHwmPorts, reg); }

void HwmWriteSelected(uint8_t reg, uint8_t value) { IndexedWrite8(kHwmPorts, reg, value); }

void HwmSelectBank(uint8_t bank) {
  const uint8_t select = HwmReadSelected(HwmBankSelect);
  // Merges the bank into the byte just read: with 0x83 read, bank 1 writes 0x81. Bits 4-7 of the
  // argument are dropped, so 0x12 selects bank 2.
  HwmWriteSelected(HwmBankSelect, static_cast<uint8_t>((select & ~HwmBankMask) | (bank & HwmBankMask)));
}

void HwmReadRegister(uint8_t bank, uint8_t reg, uint8_t& value) {
  // The bank goes first, since the same register number reaches a different register in another
  // bank.
  HwmSelectBank(bank);
  value = HwmReadSelected(reg);
}

void HwmWriteRegister(uint8_t bank, uint8_t reg, uint8_t value) {
  HwmSelectBank(bank);
  HwmWriteSelected(reg, value);
}

void SioLockFanSources() {
  // Read-modify-write, because the other seven bits of this chip-global register must survive.
  SioWrite(SioFanSourceControl, static_cast<uint8_t>(SioRead(SioFanSourceControl) & ~SioFanSourceUnlock));
}

void SioUnlockFanSources() {
  SioWrite(SioFanSourceControl, static_cast<uint8_t>(SioRead(SioFanSourceControl) | SioFanSourceUnlock));
}

uint8_t HwmReadSourceSelect(uint8_t bank) {
  SioConfigMode config;
  SioLockFanSources();
  HwmSelectBank(bank);
  // The value is read before config's destructor writes the exit key.
  return HwmReadSelected(HwmSourceSelect);
}

void HwmWriteSourceSelect(uint8_t bank, uint8_t value) {
  SioConfigMode config;
  SioLockFanSources();
  HwmSelectBank(bank);
  // Writes the whole byte, so the caller must merge in bits 5-7 to keep them.
  HwmWriteSelected(HwmSourceSelect, value);
}
