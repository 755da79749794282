// The PCI Express enhanced configuration window at a fixed base, whatever
// the ACPI tables say: 64 buses of 1 MiB, each function's 4 KiB of
// configuration space at bus << 20 | device << 15 | function << 12.
#pragma once

#include <stdint.h>

#include "hw/memory.h"

inline constexpr uint64_t PciExpressWindowBase = 0xF8000000;
inline constexpr uint32_t PciExpressWindowBuses = 64;
inline constexpr uint32_t PciExpressWindowLength = PciExpressWindowBuses << 20;

// The physical address of a register of a function's configuration space.
constexpr uint64_t PciConfigAddress(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
  return PciExpressWindowBase + (static_cast<uint64_t>(bus) << 20 | device << 15 | function << 12 | reg);
}

inline constexpr uint32_t PciSubordinateBusRegister = 0x1A;  // u8, in a bridge's header

// The window mapped for the life of the object.
class PciExpressMapping {
 public:
  PciExpressMapping() : window_(PciExpressWindowBase, PciExpressWindowLength) {}

  explicit operator bool() const { return static_cast<bool>(window_); }
  // The configuration space of a function from `reg` on, through the mapping.
  PhysicalPointer Config(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg = 0) const {
    return PhysicalPointer(window_->Address() + (PciConfigAddress(bus, device, function, reg) - PciExpressWindowBase));
  }

 private:
  ScopedMapping window_;
};
