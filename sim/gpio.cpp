/*
 * Keeps the pad space as a sparse map of bytes keyed by device offset, which the MMIO path and the
 * direct byte calls share. MMIO accesses are split into bytes, lowest first, and each written byte
 * is logged before it is stored; SetByte stores without logging.
 */
#include "sim/gpio.h"

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {
// Port 0x6A with offset 0x0400 gives 0x6A0400, the key MmioRead and MmioWrite use for that byte.
uint64_t Offset(uint8_t port, uint16_t offset) { return (uint64_t{port} << 16) | offset; }
}  // namespace

GpioPads& GpioPads::Install(Board& board) {
  auto& pads = board.Own(std::make_unique<GpioPads>());
  board.Memory().AttachDevice(kBase, kSize, pads);
  return pads;
}

uint8_t GpioPads::Byte(uint8_t port, uint16_t offset) const {
  auto it = bytes_.find(Offset(port, offset));
  return it == bytes_.end() ? 0 : it->second;
}

void GpioPads::SetByte(uint8_t port, uint16_t offset, uint8_t value) { bytes_[Offset(port, offset)] = value; }

uint64_t GpioPads::MmioRead(uint64_t offset, uint8_t width) {
  uint64_t value = 0;
  for (uint8_t i = 0; i < width; ++i) {
    auto it = bytes_.find(offset + i);
    value |= uint64_t{it == bytes_.end() ? uint8_t{0} : it->second} << (8 * i);
  }
  return value;
}

void GpioPads::MmioWrite(uint64_t offset, uint8_t width, uint64_t value) {
  for (uint8_t i = 0; i < width; ++i) {
    const uint64_t at = offset + i;
    const auto byte = static_cast<uint8_t>(value >> (8 * i));
    writes_.push_back({static_cast<uint8_t>(at >> 16), static_cast<uint16_t>(at & 0xFFFF), byte});
    bytes_[at] = byte;
  }
}

}  // namespace sim
