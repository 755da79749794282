// Host side of the ACPI embedded-controller interface: one command/data
// handshake per byte, every status poll bounded.
#pragma once

#include <stdint.h>

#include "hw/ec_map.h"

// Status reads one EC operation may make in all, counted across every poll
// of its handshake; a poll that finds them spent gives up. A port read costs
// about a microsecond, so an operation waits at most about 1 ms: far longer
// than a working controller needs for a whole transaction, and short enough
// that a controller that is there but never answers (input buffer never
// emptied, result never ready) costs each EC operation 1 ms instead of
// hanging the boot. A status of EcStatusNoController means no controller at
// all: the operation times out at that read, so a board without an EC pays
// one port read per operation.
inline constexpr uint32_t EcPollLimit = 1000;

// Hand one command or data byte to the controller: wait until it can take a
// byte, write it, wait until it has taken it. Returns false when the wait ran
// out; the byte is then not written (first wait) or not known to be taken, and
// the caller abandons its transaction.
bool EcWaitWriteCommand(uint8_t command);
bool EcWaitWriteData(uint8_t data);

// One complete transaction each. A transaction whose wait runs out is
// abandoned, writing no further byte of it; EcRead then returns 0xFF, what a
// floating bus reads. Neither reads or changes the selected page.
uint8_t EcRead(uint8_t address);
void EcWrite(uint8_t address, uint8_t value);
// EcRead for a caller that must tell a byte from a time-out (a poll loop on
// a controller byte): false when the transaction was abandoned, `value`
// then untouched.
bool EcTryRead(uint8_t address, uint8_t& value);

// Read-modify-write of one RAM byte: clears `clear`, sets `set` and writes
// the byte back, two transactions. A read whose wait ran out yields 0xFF, and
// the write goes ahead with that byte, as a floating bus would have it.
void EcUpdateBits(uint8_t address, uint8_t clear, uint8_t set);
