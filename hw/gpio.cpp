// The pad sequences, as the pad's two configuration bytes see them.
#include "hw/gpio.h"

#include "hw/memory.h"

namespace {

PhysicalPointer PadRegister(GpioPad pad) { return PhysicalPointer(GpioPadAddress(pad)); }

// Bits in neither mask are written back as read; a bit in both ends up set.
void UpdatePadByte(const PhysicalPointer& reg, uint8_t byte, uint8_t clear, uint8_t set) {
  reg.Write8(byte, static_cast<uint8_t>((reg.Read8(byte) & ~clear) | set));
}

}  // namespace

uint8_t GpioPadRead(GpioPad pad, uint8_t byte) { return PadRegister(pad).Read8(byte); }

void GpioPadDrive(GpioPad pad, bool high) {
  const PhysicalPointer reg = PadRegister(pad);
  // With other bits clear, byte 1 goes from 0x01 to 0x02: output enabled, input disabled.
  UpdatePadByte(reg, GpioPadBufferByte, GpioPadOutputDisable, GpioPadInputDisable);
  if (high)
    UpdatePadByte(reg, GpioPadLevelByte, 0, GpioPadLevel);
  else
    UpdatePadByte(reg, GpioPadLevelByte, GpioPadLevel, 0);
}

void GpioPadRelease(GpioPad pad) {
  // Reverses the byte 1 step of GpioPadDrive, 0x02 becoming 0x01, so the level last driven stays
  // in byte 0.
  UpdatePadByte(PadRegister(pad), GpioPadBufferByte, GpioPadInputDisable, GpioPadOutputDisable);
}
