// The board's hardware-monitor I/O window: one byte register per port, at
// HwmWindowBase plus an 8-bit register index. Reading has no side effect and
// needs no set-up.
#pragma once

#include <stdint.h>

#include "hw/port.h"

inline constexpr uint16_t HwmWindowBase = 0x0A00;

inline uint8_t HwmWindowRead(uint8_t index) { return PortRead8(static_cast<uint16_t>(HwmWindowBase + index)); }
