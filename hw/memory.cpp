// Identity mapping of boot services, and the byte search over mapped memory.
#include "hw/memory.h"

PhysicalPointer MapPhysical(uint64_t address, uint32_t, MappingHandle* handle) {
  if (handle) *handle = MappingHandle{};
  return PhysicalPointer(address);
}

uint32_t UnmapPhysical(MappingHandle, PhysicalPointer) { return 1; }

PhysicalPointer MapMemory(uint64_t address, uint32_t length, MappingHandle* handle) {
  return MapPhysical(address, length, handle);
}

uint32_t UnmapMemory(MappingHandle handle, PhysicalPointer pointer) { return UnmapPhysical(handle, pointer); }

int32_t SearchMemory(PhysicalPointer buffer, uint32_t length, const CHAR16* pattern) {
  uint32_t n = 0;
  while (pattern[n] != 0) ++n;
  // A pattern longer than the buffer cannot occur in it.
  if (n > length) return -1;
  for (uint64_t i = 0; i <= length - n; ++i) {
    uint32_t k = 0;
    while (k < n && buffer.Read8(i + k) == static_cast<uint8_t>(pattern[k])) ++k;
    if (k == n) return static_cast<int32_t>(i);
  }
  return -1;
}
