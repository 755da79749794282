// Native primitives for the firmware image: the port, MSR and CPUID
// instructions, and volatile accesses to identity-mapped physical memory.
#include "platform/platform.h"

namespace platform {

// The Nd constraint lets the compiler encode ports 0 to 255 as an immediate and put others in DX,
// the two forms the instruction has. Volatile keeps a read whose result is dropped, since reading
// a port can itself change a device.
uint8_t PortIn8(uint16_t port) {
  uint8_t value;
  __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

uint16_t PortIn16(uint16_t port) {
  uint16_t value;
  __asm__ __volatile__("inw %w1, %w0" : "=a"(value) : "Nd"(port));
  return value;
}

uint32_t PortIn32(uint16_t port) {
  uint32_t value;
  __asm__ __volatile__("inl %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

// OUT takes its data only from AL, AX or EAX, hence the "a" constraint here and in the wider
// forms.
void PortOut8(uint16_t port, uint8_t value) { __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

void PortOut16(uint16_t port, uint16_t value) { __asm__ __volatile__("outw %w0, %w1" : : "a"(value), "Nd"(port)); }

void PortOut32(uint16_t port, uint32_t value) { __asm__ __volatile__("outl %0, %w1" : : "a"(value), "Nd"(port)); }

uint64_t ReadMsr(uint32_t msr) {
  uint32_t low, high;
  __asm__ __volatile__("rdmsr" : "=a"(low), "=d"(high) : "c"(msr));
  // The cast widens before the shift, because shifting a 32-bit value by 32 is undefined: high 1
  // and low 2 give 0x100000002.
  return (static_cast<uint64_t>(high) << 32) | low;
}

void WriteMsr(uint32_t msr, uint64_t value) {
  __asm__ __volatile__("wrmsr"
                       :
                       : "c"(msr), "a"(static_cast<uint32_t>(value)), "d"(static_cast<uint32_t>(value >> 32)));
}

CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) {
  CpuidResult r;
  // ECX is an input too: loading it even for subleaf 0 keeps a leftover register value from
  // selecting another subleaf.
  __asm__ __volatile__("cpuid" : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx) : "a"(leaf), "c"(subleaf));
  return r;
}

// T sets the access width, and callers must name it because a return type cannot be deduced.
// Volatile keeps repeated reads from being merged.
template <typename T>
static inline T Load(uint64_t address) {
  return *reinterpret_cast<volatile T*>(static_cast<uintptr_t>(address));
}

template <typename T>
static inline void Store(uint64_t address, T value) {
  *reinterpret_cast<volatile T*>(static_cast<uintptr_t>(address)) = value;
}

uint8_t MmioRead8(uint64_t address) { return Load<uint8_t>(address); }
uint16_t MmioRead16(uint64_t address) { return Load<uint16_t>(address); }
uint32_t MmioRead32(uint64_t address) { return Load<uint32_t>(address); }
uint64_t MmioRead64(uint64_t address) { return Load<uint64_t>(address); }
void MmioWrite8(uint64_t address, uint8_t value) { Store(address, value); }
void MmioWrite16(uint64_t address, uint16_t value) { Store(address, value); }
void MmioWrite32(uint64_t address, uint32_t value) { Store(address, value); }
void MmioWrite64(uint64_t address, uint64_t value) { Store(address, value); }

}  // namespace platform
