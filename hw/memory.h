// Physical memory: mapping a range, the pointer that reaches it, and a byte
// pattern search over mapped memory. The driver runs under boot services,
// where memory is identity-mapped, so a mapping is the address itself; every
// access goes through the platform's physical-memory primitives.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "uefi/uefi.h"

// Where a mapping starts. Null means there is nothing to reach.
class PhysicalPointer {
 public:
  constexpr PhysicalPointer() = default;
  constexpr explicit PhysicalPointer(uint64_t address) : address_(address) {}

  constexpr explicit operator bool() const { return address_ != 0; }
  constexpr uint64_t Address() const { return address_; }

  uint8_t Read8(uint64_t offset) const { return platform::MmioRead8(address_ + offset); }
  uint16_t Read16(uint64_t offset) const { return platform::MmioRead16(address_ + offset); }
  uint32_t Read32(uint64_t offset) const { return platform::MmioRead32(address_ + offset); }
  uint64_t Read64(uint64_t offset) const { return platform::MmioRead64(address_ + offset); }
  void Write8(uint64_t offset, uint8_t value) const { platform::MmioWrite8(address_ + offset, value); }
  void Write16(uint64_t offset, uint16_t value) const { platform::MmioWrite16(address_ + offset, value); }
  void Write32(uint64_t offset, uint32_t value) const { platform::MmioWrite32(address_ + offset, value); }
  void Write64(uint64_t offset, uint64_t value) const { platform::MmioWrite64(address_ + offset, value); }

 private:
  uint64_t address_ = 0;
};

// What UnmapPhysical needs to release a mapping; identity mappings hold none.
struct MappingHandle {
  uint64_t Reserved = 0;
};

// The pointer reaches [address, address + length); null exactly for address
// 0. The length has no effect under identity mapping.
PhysicalPointer MapPhysical(uint64_t address, uint32_t length, MappingHandle* handle);
// Always 1; nothing to release.
uint32_t UnmapPhysical(MappingHandle handle, PhysicalPointer pointer);

// The mapping pair of the table lookup and the device items.
PhysicalPointer MapMemory(uint64_t address, uint32_t length, MappingHandle* handle);
uint32_t UnmapMemory(MappingHandle handle, PhysicalPointer pointer);

// A MapMemory mapping released when this goes out of scope.
class ScopedMapping {
 public:
  ScopedMapping(uint64_t address, uint32_t length) : pointer_(MapMemory(address, length, &handle_)) {}
  ~ScopedMapping() {
    if (pointer_) UnmapMemory(handle_, pointer_);
  }
  ScopedMapping(const ScopedMapping&) = delete;
  ScopedMapping& operator=(const ScopedMapping&) = delete;

  const PhysicalPointer& operator*() const { return pointer_; }
  const PhysicalPointer* operator->() const { return &pointer_; }
  explicit operator bool() const { return static_cast<bool>(pointer_); }

 private:
  MappingHandle handle_;
  PhysicalPointer pointer_;
};

// Byte offset of the first occurrence of `pattern` (ASCII text in 16-bit
// characters, zero-terminated; only the low byte of each is compared) in the
// `length` bytes at `buffer`, at any byte alignment; -1 when there is none.
// No byte at or past buffer + length is read.
int32_t SearchMemory(PhysicalPointer buffer, uint32_t length, const CHAR16* pattern);
