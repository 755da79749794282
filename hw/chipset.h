// Chipset registers at fixed physical addresses that the processor items
// read and write directly.
#pragma once

#include <stdint.h>

#include "hw/pcie.h"

// The host bridge's graphics control (bus 0, device 0, function 0).
inline constexpr uint64_t HostBridgeGraphicsControl = PciConfigAddress(0, 0, 0, 0x50);
inline constexpr uint32_t GraphicsControlIgdDisabled = 1u << 1;  // the integrated graphics is disabled
static_assert(HostBridgeGraphicsControl == 0xF8000050);

// The graphics frequency: a byte one above the frequency item's Default, and
// the byte that takes each ratio written.
inline constexpr uint64_t ChipsetGraphicsDefaultRegister = 0xFED15998;
inline constexpr uint64_t ChipsetGraphicsRatioRegister = 0xFED15994;
