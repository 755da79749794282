// Simulated physical memory: ordinary memory is plain bytes (zero until
// written), and MMIO devices own address ranges. An address that neither
// holds memory nor belongs to a device floats to all ones.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "sim/trace.h"

namespace sim {

// A board set-up write a device cannot take: a register it keeps read-only
// to the driver is set some other way, or nothing is there to take it.
class SetupRefused : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class MmioDevice {
 public:
  virtual ~MmioDevice() = default;
  virtual uint64_t MmioRead(uint64_t offset, uint8_t width) = 0;
  virtual void MmioWrite(uint64_t offset, uint8_t width, uint64_t value) = 0;
  // Board set-up, before the driver runs: as the driver's write, unless the
  // device sets registers the driver cannot write (and then keeps no record
  // of the driver's writes for it), or throws SetupRefused for a write it
  // would drop.
  virtual void MmioSetup(uint64_t offset, uint8_t width, uint64_t value) { MmioWrite(offset, width, value); }
};

class PhysicalMemory {
 public:
  explicit PhysicalMemory(Trace& trace) : trace_(trace) {}

  // Declares [base, base+size) as RAM, zero-filled.
  void AddRam(uint64_t base, uint64_t size);
  void AttachDevice(uint64_t base, uint64_t size, MmioDevice& device);
  void DetachDevice(uint64_t base);

  // Test and loader access: no trace, no device side effects beyond the RAM.
  void Poke(uint64_t address, const void* bytes, size_t count);
  void Peek(uint64_t address, void* bytes, size_t count) const;
  void Poke8(uint64_t address, uint8_t v) { Poke(address, &v, 1); }
  void Poke32(uint64_t address, uint32_t v) { Poke(address, &v, 4); }
  void Poke64(uint64_t address, uint64_t v) { Poke(address, &v, 8); }

  // Board set-up before the driver runs: RAM takes the value's bytes as Poke
  // does; a device takes it as one write of its own, untraced and uncounted,
  // through its MmioSetup. Throws std::out_of_range where the access is
  // neither RAM nor wholly one device's, SetupRefused where the device will
  // not take it.
  void Setup(uint64_t address, uint8_t width, uint64_t value);

  // The driver's accesses, traced.
  uint64_t Read(uint64_t address, uint8_t width);
  void Write(uint64_t address, uint8_t width, uint64_t value);

  // Whether memory reads are traced one by one (a 128 KiB search is a lot of
  // lines); the count is kept either way.
  void SetTraceReads(bool on) { traceReads_ = on; }
  uint64_t Reads() const { return reads_; }

  // Every write the driver made, in order, whether or not the trace records
  // it (they are few, unlike reads).
  struct DriverWrite {
    uint64_t Address;
    uint8_t Width;
    uint64_t Value;
  };
  const std::vector<DriverWrite>& Writes() const { return writes_; }

 private:
  struct Region {
    uint64_t Size;
    std::vector<uint8_t> Bytes;  // RAM
    MmioDevice* Device;          // or a device
  };
  const std::pair<const uint64_t, Region>* Find(uint64_t address) const;
  std::pair<const uint64_t, Region>* Find(uint64_t address);

  Trace& trace_;
  std::map<uint64_t, Region> regions_;
  bool traceReads_ = true;
  uint64_t reads_ = 0;
  std::vector<DriverWrite> writes_;
};

}  // namespace sim
