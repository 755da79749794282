/*
 * Models chipset registers as byte arrays that the board fills in and the driver reads. Each
 * Install hands the device to the board before mapping it, so the mapping refers to an object the
 * board holds. Board setup and driver writes take separate paths, which keeps the read-only values
 * as the board set them.
 */
#include "sim/chipset.h"

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {

// Bytes past the end of the array read as zero: 4 bytes at offset 6 of 8 give bytes 6 and 7 in the
// low half.
template <size_t N>
uint64_t ReadBytes(const std::array<uint8_t, N>& bytes, uint64_t offset, uint8_t width) {
  uint64_t value = 0;
  for (uint8_t i = 0; i < width && offset + i < N; ++i) value |= uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

}  // namespace

HostBridge::HostBridge() : PciFunction(0x8086, 0x591F, 0x060000, 0x00) {}

HostBridge& HostBridge::Install(Board& board) {
  PciExpressWindow* window = board.FindDevice<PciExpressWindow>();
  if (!window) window = &PciExpressWindow::Install(board);
  auto& bridge = board.Own(std::make_unique<HostBridge>());
  window->Attach(0, 0, bridge);
  return bridge;
}

void HostBridge::Set32(uint16_t offset, uint32_t value) {
  for (uint16_t i = 0; i < 4; ++i) SetByte(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
}

void HostBridge::ConfigWrite(uint16_t, uint8_t, uint32_t) {}

GraphicsRatioRegisters& GraphicsRatioRegisters::Install(Board& board) {
  auto& registers = board.Own(std::make_unique<GraphicsRatioRegisters>());
  board.Memory().AttachDevice(kBase, kSize, registers);
  return registers;
}

uint64_t GraphicsRatioRegisters::MmioRead(uint64_t offset, uint8_t width) { return ReadBytes(bytes_, offset, width); }

void GraphicsRatioRegisters::MmioWrite(uint64_t offset, uint8_t width, uint64_t value) {
  // The log takes the write as issued, whatever was stored: 8 bytes at offset 0 change only the
  // first four.
  for (uint8_t i = 0; i < width; ++i)
    if (offset + i < kDefault) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  writes_.push_back({offset, width, value});
}

void GraphicsRatioRegisters::MmioSetup(uint64_t offset, uint8_t width, uint64_t value) {
  for (uint8_t i = 0; i < width && offset + i < kSize; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace sim
