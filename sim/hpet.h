// An HPET register block: General Capabilities and ID with a settable
// period, General Configuration (ENABLE_CNF, LEG_RT_CNF) and a 64-bit main
// counter. Simulated time passes with the driver's accesses: while the
// counter is enabled, every access to the block advances it by a settable
// number of ticks before it is served. Other registers read 0.
#pragma once

#include <cstdint>

#include "sim/memory.h"

namespace sim {

class Board;

class Hpet : public MmioDevice {
 public:
  static constexpr uint64_t kDefaultBase = 0xFED00000;
  static constexpr uint64_t kBlockSize = 0x400;
  static constexpr uint32_t kDefaultPeriod = 69841279;  // femtoseconds: 14.318 MHz
  static constexpr uint64_t kCapabilities = 0x0, kConfiguration = 0x10, kMainCounter = 0xF0;
  static constexpr uint64_t kEnable = 1u << 0, kLegacyRoute = 1u << 1;

  // Creates a block owned by the board and maps it at `base`.
  static Hpet& Install(Board& board, uint64_t base = kDefaultBase);

  uint64_t Base() const { return base_; }
  void SetPeriod(uint32_t femtoseconds) { period_ = femtoseconds; }
  uint32_t Period() const { return period_; }
  void SetCounter(uint64_t ticks) { counter_ = ticks; }
  uint64_t Counter() const { return counter_; }
  // Ticks that pass per access while enabled; 0 stops the clock.
  void SetTicksPerAccess(uint64_t ticks) { ticksPerAccess_ = ticks; }
  uint64_t TicksPerAccess() const { return ticksPerAccess_; }
  void Stop() { SetTicksPerAccess(0); }
  uint64_t Configuration() const { return configuration_; }
  void SetConfiguration(uint64_t value) { configuration_ = value & kWritableConfiguration; }

  uint64_t MmioRead(uint64_t offset, uint8_t width) override;
  void MmioWrite(uint64_t offset, uint8_t width, uint64_t value) override;
  // The configuration and the main counter only, without passing time; the
  // other registers are read-only or not there ([hpet] sets the period).
  void MmioSetup(uint64_t offset, uint8_t width, uint64_t value) override;

 private:
  static constexpr uint64_t kWritableConfiguration = kEnable | kLegacyRoute;
  uint64_t Read64(uint64_t reg) const;
  void Write64(uint64_t reg, uint64_t value);
  void PassTime();

  uint64_t base_ = kDefaultBase;
  uint32_t period_ = kDefaultPeriod;
  uint64_t counter_ = 0;
  uint64_t ticksPerAccess_ = 14;  // about a microsecond per access
  uint64_t configuration_ = 0;
};

}  // namespace sim
