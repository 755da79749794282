// The seam between a host build of the driver and the simulated board: the
// board hands the loaded driver one table of callbacks, and every platform
// primitive of sim.cpp forwards through it. Without a table attached the
// machine looks empty: ports and memory float to all ones, MSRs read 0.
#pragma once

#include <stdint.h>

struct SimPlatformOps {
  void* Context;
  uint32_t (*PortIn)(void* context, uint16_t port, uint8_t width);
  void (*PortOut)(void* context, uint16_t port, uint8_t width, uint32_t value);
  uint64_t (*ReadMsr)(void* context, uint32_t msr);
  void (*WriteMsr)(void* context, uint32_t msr, uint64_t value);
  void (*Cpuid)(void* context, uint32_t leaf, uint32_t subleaf, uint32_t out[4]);
  uint64_t (*MemRead)(void* context, uint64_t address, uint8_t width);
  void (*MemWrite)(void* context, uint64_t address, uint8_t width, uint64_t value);
};

extern "C" void SimAttachPlatform(const SimPlatformOps* ops);
