/*
 * Routes physical accesses to RAM or devices through a map of regions keyed by base address. Read
 * and Write serve the driver and keep counts, logs and traces; Peek, Poke and Setup bypass those
 * records. A device access is decided by its first byte and passed on whole, while RAM is handled
 * byte by byte, so it may cross from one region into another.
 */
#include "sim/memory.h"

#include <cstring>
#include <stdexcept>

namespace sim {

void PhysicalMemory::AddRam(uint64_t base, uint64_t size) {
  // A region already registered at the same base is replaced, contents included.
  regions_[base] = Region{size, std::vector<uint8_t>(size, 0), nullptr};
}

void PhysicalMemory::AttachDevice(uint64_t base, uint64_t size, MmioDevice& device) {
  regions_[base] = Region{size, {}, &device};
}

void PhysicalMemory::DetachDevice(uint64_t base) { regions_.erase(base); }

const std::pair<const uint64_t, PhysicalMemory::Region>* PhysicalMemory::Find(uint64_t address) const {
  // upper_bound finds the first region starting above the address, so the one before it is the
  // only candidate, provided regions don't overlap.
  auto it = regions_.upper_bound(address);
  if (it == regions_.begin()) return nullptr;
  --it;
  // For a region at 0x1000 of size 0x100, 0x10FF gives 0xFF and matches, while 0x1100 gives 0x100
  // and does not. Subtracting avoids overflow in base plus size.
  return address - it->first < it->second.Size ? &*it : nullptr;
}

std::pair<const uint64_t, PhysicalMemory::Region>* PhysicalMemory::Find(uint64_t address) {
  auto it = regions_.upper_bound(address);
  if (it == regions_.begin()) return nullptr;
  --it;
  return address - it->first < it->second.Size ? &*it : nullptr;
}

void PhysicalMemory::Poke(uint64_t address, const void* bytes, size_t count) {
  const auto* src = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    auto* region = Find(address + i);
    // Bytes ahead of the failing address have already been stored when this throws.
    if (!region || region->second.Device) throw std::out_of_range("poke outside RAM");
    region->second.Bytes[address + i - region->first] = src[i];
  }
}

void PhysicalMemory::Setup(uint64_t address, uint8_t width, uint64_t value) {
  if (width == 0 || width > 8) throw std::invalid_argument("set-up write of 1 to 8 bytes");
  auto* region = Find(address);
  if (region && region->second.Device) {
    const uint64_t offset = address - region->first;
    // Find guarantees offset is below Size, so the subtraction cannot wrap. With 0x400 bytes and
    // offset 0x3FC, width 4 fits and width 8 throws.
    if (width > region->second.Size - offset) throw std::out_of_range("set-up write past the device's registers");
    region->second.Device->MmioSetup(offset, width, value);
    return;
  }
  uint8_t bytes[8] = {};
  for (uint8_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  Poke(address, bytes, width);
}

void PhysicalMemory::Peek(uint64_t address, void* bytes, size_t count) const {
  auto* dst = static_cast<uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    auto* region = Find(address + i);
    // Device bytes also read as 0xFF here, since asking the device could change its state.
    dst[i] = region && !region->second.Device ? region->second.Bytes[address + i - region->first] : 0xFF;
  }
}

uint64_t PhysicalMemory::Read(uint64_t address, uint8_t width) {
  uint64_t value = 0;
  auto* region = Find(address);
  if (region && region->second.Device) {
    value = region->second.Device->MmioRead(address - region->first, width);
  } else {
    uint8_t bytes[8] = {};
    Peek(address, bytes, width);
    std::memcpy(&value, bytes, width);
  }
  // Trims whatever a device returns above the requested width; width 8 needs no mask, and shifting
  // by 64 would be undefined.
  if (width < 8) value &= (1ull << (8 * width)) - 1;
  ++reads_;
  if (traceReads_) trace_.Record({AccessKind::MemRead, address, width, value});
  return value;
}

void PhysicalMemory::Write(uint64_t address, uint8_t width, uint64_t value) {
  // Recorded before dispatch, so writes that reach neither RAM nor a device are logged too.
  trace_.Record({AccessKind::MemWrite, address, width, value});
  writes_.push_back({address, width, value});
  auto* region = Find(address);
  if (region && region->second.Device) {
    region->second.Device->MmioWrite(address - region->first, width, value);
    return;
  }
  for (uint8_t i = 0; i < width; ++i) {
    auto* r = Find(address + i);
    // Each byte is looked up anew; those outside RAM are dropped without an error.
    if (r && !r->second.Device) r->second.Bytes[address + i - r->first] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace sim
