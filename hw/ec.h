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
// The same transactions for a caller that must tell a finished one from a
// time-out: false when the transaction was abandoned (a read's `value` is
// then untouched).
bool EcTryRead(uint8_t address, uint8_t& value);
bool EcTryWrite(uint8_t address, uint8_t value);

// Read-modify-write of one RAM byte: clears `clear`, sets `set` and writes
// the byte back, two transactions. A read that timed out writes nothing: a
// byte that never came is not written back. False when either transaction
// timed out.
bool EcUpdateBits(uint8_t address, uint8_t clear, uint8_t set);

// The transactions of one item operation, each as its free function does it,
// remembering whether every one of them finished: the operation goes on
// through a time-out as it would through a finished transaction, and reports
// at its end whether the controller answered. A read that timed out yields
// 0xFF, as EcRead does.
class EcSequence {
 public:
  uint8_t Read(uint8_t address);
  bool TryRead(uint8_t address, uint8_t& value) { return Note(EcTryRead(address, value)); }
  void Write(uint8_t address, uint8_t value) { Note(EcTryWrite(address, value)); }
  void UpdateBits(uint8_t address, uint8_t clear, uint8_t set) { Note(EcUpdateBits(address, clear, set)); }
  // Every transaction so far finished.
  bool Answered() const { return answered_; }

 private:
  bool Note(bool finished) {
    answered_ = answered_ && finished;
    return finished;
  }

  bool answered_ = true;
};

// Selects a page of controller RAM for the accesses of one scope and page 0
// again when the scope ends, on every path: between operations page 0 is
// selected. Both writes count in the sequence.
class EcPageScope {
 public:
  EcPageScope(EcSequence& ec, uint8_t page) : ec_(ec) { ec_.Write(EcPageSelect, page); }
  ~EcPageScope() { ec_.Write(EcPageSelect, EcPage0); }
  EcPageScope(const EcPageScope&) = delete;
  EcPageScope& operator=(const EcPageScope&) = delete;

 private:
  EcSequence& ec_;
};
