// The simulated processor: CPUID leaves from a signature and a 48-character
// brand string, and model-specific registers from a table or, for registers
// with behaviour of their own, from an attached device. Every CPUID and MSR
// access lands in the trace, so tests can count them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/trace.h"

namespace sim {

// A model-specific register that answers as a device does (a mailbox, say)
// instead of holding what was last written.
class MsrDevice {
 public:
  virtual ~MsrDevice() = default;
  virtual uint64_t ReadMsr() = 0;
  virtual void WriteMsr(uint64_t value) = 0;
};

class Processor {
 public:
  explicit Processor(Trace& trace) : trace_(trace) {}

  void SetSignature(uint32_t signature) { signature_ = signature; }
  uint32_t Signature() const { return signature_; }
  // Shorter strings are padded with NULs, as the hardware pads the brand.
  void SetBrand(const std::string& brand);
  const std::string& Brand() const { return brand_; }
  void SetMsr(uint32_t msr, uint64_t value) { msrs_[msr] = value; }
  // The table's value; an attached device's register is not in the table.
  uint64_t Msr(uint32_t msr) const;
  // From now on the driver's accesses to `msr` reach the device.
  void AttachMsr(uint32_t msr, MsrDevice& device) { devices_[msr] = &device; }
  bool IsDeviceMsr(uint32_t msr) const { return devices_.count(msr) != 0; }

  void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]);
  uint64_t ReadMsr(uint32_t msr);
  void WriteMsr(uint32_t msr, uint64_t value);

  struct MsrWrite {
    uint32_t Msr;
    uint64_t Value;
  };
  const std::vector<MsrWrite>& MsrWrites() const { return writes_; }

 private:
  Trace& trace_;
  uint32_t signature_ = 0;
  std::string brand_ = std::string(48, '\0');
  std::map<uint32_t, uint64_t> msrs_;
  std::map<uint32_t, MsrDevice*> devices_;
  std::vector<MsrWrite> writes_;
};

}  // namespace sim
