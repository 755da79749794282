/*
 * Models the timer block as 64-bit registers, serving narrower accesses by shifting and masking.
 * Driver reads and writes first advance the clock through PassTime, then go through Read64 and
 * Write64; MmioSetup takes the same merge path but leaves time alone.
 */
#include "sim/hpet.h"

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {
// Revision 1, eight 64-bit-capable timers, legacy routing, vendor 0x8086.
constexpr uint64_t kCapabilityBits = 0x8086A701;

// Width 8 is handled apart because shifting a 64-bit value by 64 is undefined.
uint64_t WidthMask(uint8_t width) { return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1; }
}  // namespace

Hpet& Hpet::Install(Board& board, uint64_t base) {
  auto& hpet = board.Own(std::make_unique<Hpet>());
  hpet.base_ = base;
  board.Memory().AttachDevice(base, kBlockSize, hpet);
  return hpet;
}

// Runs before the access takes effect, so the write that sets kEnable adds no ticks itself, while
// the write that clears it still does.
void Hpet::PassTime() {
  if (configuration_ & kEnable) counter_ += ticksPerAccess_;
}

uint64_t Hpet::Read64(uint64_t reg) const {
  switch (reg) {
    case kCapabilities: return static_cast<uint64_t>(period_) << 32 | kCapabilityBits;
    case kConfiguration: return configuration_;
    case kMainCounter: return counter_;
    default: return 0;
  }
}

void Hpet::Write64(uint64_t reg, uint64_t value) {
  if (reg == kConfiguration) SetConfiguration(value);
  if (reg == kMainCounter) counter_ = value;
}

// A 32-bit access reaches one half of its 64-bit register.
uint64_t Hpet::MmioRead(uint64_t offset, uint8_t width) {
  PassTime();
  const unsigned shift = 8 * (offset & 7);
  // The shift binds tighter than the mask: a 4-byte read at 0xF4 takes register 0xF0, shifts by 32
  // and returns the counter's upper half.
  return Read64(offset & ~7ull) >> shift & WidthMask(width);
}

void Hpet::MmioWrite(uint64_t offset, uint8_t width, uint64_t value) {
  PassTime();
  const uint64_t reg = offset & ~7ull;
  const unsigned shift = 8 * (offset & 7);
  const uint64_t mask = WidthMask(width) << shift;
  // Bytes outside the access keep their value: a 4-byte write at 0xF4 replaces the counter's upper
  // half and merges in the lower half just read.
  Write64(reg, (Read64(reg) & ~mask) | (value << shift & mask));
}

void Hpet::MmioSetup(uint64_t offset, uint8_t width, uint64_t value) {
  const uint64_t reg = offset & ~7ull;
  if (reg != kConfiguration && reg != kMainCounter)
    throw SetupRefused("the HPET takes only its configuration (0x10) and main counter (0xF0) here; "
                       "[hpet] sets the period and whether the clock runs");
  const unsigned shift = 8 * (offset & 7);
  const uint64_t mask = WidthMask(width) << shift;
  Write64(reg, (Read64(reg) & ~mask) | (value << shift & mask));
}

}  // namespace sim
