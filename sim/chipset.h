// Chipset registers the processor items reach: the host bridge's
// configuration space (bus 0, device 0, function 0, at the start of the PCI
// Express window) with its graphics control register, and the two graphics
// frequency registers at 0xFED15994 (takes a ratio) and 0xFED15998 (a byte
// one above the default ratio position).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/memory.h"
#include "sim/pcie.h"

namespace sim {

class Board;

// Bus 0, device 0, function 0 of the PCI Express window, read-only to the
// driver: identifiers at 0x00 and the graphics control register at 0x50,
// whose bit 1 says the integrated graphics is disabled. Other registers read
// 0.
class HostBridge : public PciFunction {
 public:
  static constexpr uint64_t kBase = PciExpressWindow::kDefaultBase;
  static constexpr uint16_t kGraphicsControl = 0x50;
  static constexpr uint32_t kIgdDisabled = 1u << 1;

  HostBridge();
  // Puts the bridge into the board's PCI Express window, mapping the window
  // first if the board has none yet.
  static HostBridge& Install(Board& board);

  void Set32(uint16_t offset, uint32_t value);
  uint32_t Get32(uint16_t offset) { return ConfigRead(offset, 4); }

  // The board sets what the driver only reads, through ConfigSetup.
  void ConfigWrite(uint16_t offset, uint8_t width, uint32_t value) override;
};

// The ratio register keeps the bytes last written (reading them back); the
// default register is set by the board and ignores writes.
class GraphicsRatioRegisters : public MmioDevice {
 public:
  static constexpr uint64_t kBase = 0xFED15994;
  static constexpr uint64_t kSize = 8;
  static constexpr uint64_t kRatio = 0;     // 0xFED15994
  static constexpr uint64_t kDefault = 4;   // 0xFED15998

  static GraphicsRatioRegisters& Install(Board& board);

  void SetDefaultByte(uint8_t value) { bytes_[kDefault] = value; }
  uint8_t Ratio() const { return bytes_[kRatio]; }
  // Every write the driver made, in order.
  struct Write {
    uint64_t Offset;
    uint8_t Width;
    uint64_t Value;
    bool operator==(const Write&) const = default;
  };
  const std::vector<Write>& Writes() const { return writes_; }

  uint64_t MmioRead(uint64_t offset, uint8_t width) override;
  void MmioWrite(uint64_t offset, uint8_t width, uint64_t value) override;
  // Sets the bytes, the default register among them, and logs no write.
  void MmioSetup(uint64_t offset, uint8_t width, uint64_t value) override;

 private:
  std::array<uint8_t, kSize> bytes_{};
  std::vector<Write> writes_;
};

}  // namespace sim
