// Simulated primitives for host runs: each access goes to the board that
// attached itself to this loaded copy of the driver.
#include "platform/platform.h"
#include "platform/sim_platform.h"

namespace {
// Null until a board attaches. The table is borrowed, not copied, so it must outlive every access
// made through it. Constant initialization means no later start-up code resets a pointer already
// attached.
constinit const SimPlatformOps* gOps = nullptr;
}

// C linkage and default visibility export an unmangled symbol that can be looked up by name in a
// loaded library. Passing null detaches the board.
extern "C" __attribute__((visibility("default"))) void SimAttachPlatform(const SimPlatformOps* ops) { gOps = ops; }

namespace platform {

// Width counts bytes. The all-ones answer is cut by the callers: PortIn8 gives 0xFF and PortIn16
// gives 0xFFFF.
static uint32_t In(uint16_t port, uint8_t width) {
  return gOps ? gOps->PortIn(gOps->Context, port, width) : 0xFFFFFFFFu;
}
// With no board attached, a write is dropped silently.
static void Out(uint16_t port, uint8_t width, uint32_t value) {
  if (gOps) gOps->PortOut(gOps->Context, port, width, value);
}
static uint64_t MemIn(uint64_t address, uint8_t width) {
  return gOps ? gOps->MemRead(gOps->Context, address, width) : ~0ull;
}
static void MemOut(uint64_t address, uint8_t width, uint64_t value) {
  if (gOps) gOps->MemWrite(gOps->Context, address, width, value);
}

// The cast discards whatever the callback returns above the requested width, so a board answering
// 0x1234 to a one-byte read yields 0x34.
uint8_t PortIn8(uint16_t port) { return static_cast<uint8_t>(In(port, 1)); }
uint16_t PortIn16(uint16_t port) { return static_cast<uint16_t>(In(port, 2)); }
uint32_t PortIn32(uint16_t port) { return In(port, 4); }
void PortOut8(uint16_t port, uint8_t value) { Out(port, 1, value); }
void PortOut16(uint16_t port, uint16_t value) { Out(port, 2, value); }
void PortOut32(uint16_t port, uint32_t value) { Out(port, 4, value); }

uint64_t ReadMsr(uint32_t msr) { return gOps ? gOps->ReadMsr(gOps->Context, msr) : 0; }
void WriteMsr(uint32_t msr, uint64_t value) {
  if (gOps) gOps->WriteMsr(gOps->Context, msr, value);
}

CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) {
  // Zeroed first, so that without a board all four registers read 0 instead of stack contents.
  uint32_t out[4] = {0, 0, 0, 0};
  if (gOps) gOps->Cpuid(gOps->Context, leaf, subleaf, out);
  return {out[0], out[1], out[2], out[3]};
}

uint8_t MmioRead8(uint64_t address) { return static_cast<uint8_t>(MemIn(address, 1)); }
uint16_t MmioRead16(uint64_t address) { return static_cast<uint16_t>(MemIn(address, 2)); }
uint32_t MmioRead32(uint64_t address) { return static_cast<uint32_t>(MemIn(address, 4)); }
uint64_t MmioRead64(uint64_t address) { return MemIn(address, 8); }
void MmioWrite8(uint64_t address, uint8_t value) { MemOut(address, 1, value); }
void MmioWrite16(uint64_t address, uint16_t value) { MemOut(address, 2, value); }
void MmioWrite32(uint64_t address, uint32_t value) { MemOut(address, 4, value); }
void MmioWrite64(uint64_t address, uint64_t value) { MemOut(address, 8, value); }

}  // namespace platform
