// Host side of the ACPI embedded-controller interface: one command/data
// handshake per byte, every status poll bounded.
#pragma once

#include <stdint.h>

#include "hw/ec_map.h"

// Status reads a poll makes before it gives up. A port read costs about a
// microsecond, so a poll that runs out has waited about 1 ms: far longer than
// a working controller needs to take or return a byte, and short enough that
// a board without an answering controller (status stuck at 0xFF) costs each
// EC operation a few milliseconds instead of hanging the boot.
inline constexpr uint32_t EcPollLimit = 1000;

// Hand one command or data byte to the controller: wait until it can take a
// byte, write it, wait until it has taken it. Returns false when a wait ran
// out; the byte is then not written (first wait) or not known to be taken.
bool EcWaitWriteCommand(uint8_t command);
bool EcWaitWriteData(uint8_t data);

// One complete transaction each. A transaction whose wait runs out is
// abandoned, writing no further byte of it; EcRead then returns 0xFF, what a
// floating bus reads.
uint8_t EcRead(uint8_t address);
void EcWrite(uint8_t address, uint8_t value);
