// The machine primitives the driver stands on: I/O ports, model-specific
// registers, CPUID and physical memory. This is the only interface through
// which driver code touches hardware; native.cpp executes the instructions,
// sim.cpp forwards each access to the simulated board of a host run.
#pragma once

#include <stdint.h>

namespace platform {

uint8_t PortIn8(uint16_t port);
uint16_t PortIn16(uint16_t port);
uint32_t PortIn32(uint16_t port);
void PortOut8(uint16_t port, uint8_t value);
void PortOut16(uint16_t port, uint16_t value);
void PortOut32(uint16_t port, uint32_t value);

uint64_t ReadMsr(uint32_t msr);
void WriteMsr(uint32_t msr, uint64_t value);

struct CpuidResult {
  uint32_t Eax;
  uint32_t Ebx;
  uint32_t Ecx;
  uint32_t Edx;
};
CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf = 0);

// Physical addresses. During boot services memory is identity-mapped, so the
// native build dereferences the address itself.
uint8_t MmioRead8(uint64_t address);
uint16_t MmioRead16(uint64_t address);
uint32_t MmioRead32(uint64_t address);
uint64_t MmioRead64(uint64_t address);
void MmioWrite8(uint64_t address, uint8_t value);
void MmioWrite16(uint64_t address, uint16_t value);
void MmioWrite32(uint64_t address, uint32_t value);
void MmioWrite64(uint64_t address, uint64_t value);

}  // namespace platform
