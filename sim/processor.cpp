/*
 * Answers the driver's CPUID and MSR instructions and passes each one to the trace. An MSR access
 * goes to the attached device if there is one and to the table otherwise; Msr and SetMsr reach the
 * table directly and leave no trace.
 */
#include "sim/processor.h"

#include <cstring>

namespace sim {

void Processor::SetBrand(const std::string& brand) {
  // Kept at exactly 48 bytes, because Cpuid copies 16 from offset 0, 16 or 32 without checking the
  // length.
  brand_ = brand.substr(0, 48);
  brand_.resize(48, '\0');
}

uint64_t Processor::Msr(uint32_t msr) const {
  auto it = msrs_.find(msr);
  return it == msrs_.end() ? 0 : it->second;
}

void Processor::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (leaf == 0) {
    out[0] = 0x16;
    std::memcpy(&out[1], "Genu", 4);
    // The vendor string is read in the order EBX, EDX, ECX, so its middle part goes in out[3].
    std::memcpy(&out[3], "ineI", 4);
    std::memcpy(&out[2], "ntel", 4);
  } else if (leaf == 1) {
    out[0] = signature_;
  } else if (leaf == 0x80000000) {
    out[0] = 0x80000008;
  } else if (leaf >= 0x80000002 && leaf <= 0x80000004) {
    std::memcpy(out, brand_.data() + 16 * (leaf - 0x80000002), 16);
  }
  trace_.Record({AccessKind::Cpuid, leaf, 0, out[0], subleaf ? "subleaf " + std::to_string(subleaf) : ""});
}

uint64_t Processor::ReadMsr(uint32_t msr) {
  auto device = devices_.find(msr);
  const uint64_t value = device == devices_.end() ? Msr(msr) : device->second->ReadMsr();
  trace_.Record({AccessKind::MsrRead, msr, 8, value});
  return value;
}

void Processor::WriteMsr(uint32_t msr, uint64_t value) {
  // Traced before the device acts, so anything it records in response follows.
  trace_.Record({AccessKind::MsrWrite, msr, 8, value});
  if (auto device = devices_.find(msr); device != devices_.end())
    device->second->WriteMsr(value);
  else
    msrs_[msr] = value;
  writes_.push_back({msr, value});
}

}  // namespace sim
