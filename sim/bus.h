// The I/O port bus: each port belongs to at most one device; a port no device
// claims floats and reads all ones.
#pragma once

#include <cstdint>
#include <map>

#include "sim/trace.h"

namespace sim {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint32_t PortRead(uint16_t port, uint8_t width) = 0;
  virtual void PortWrite(uint16_t port, uint8_t width, uint32_t value) = 0;
};

class PortBus {
 public:
  explicit PortBus(Trace& trace) : trace_(trace) {}

  // Gives the ports first..last to the device (it must outlive the bus).
  void Attach(uint16_t first, uint16_t last, PortDevice& device);
  void Detach(uint16_t first);

  uint32_t Read(uint16_t port, uint8_t width);
  void Write(uint16_t port, uint8_t width, uint32_t value);

  uint64_t Reads() const { return reads_; }
  uint64_t Writes() const { return writes_; }

 private:
  struct Range {
    uint16_t Last;
    PortDevice* Device;
  };
  PortDevice* Find(uint16_t port) const;

  Trace& trace_;
  std::map<uint16_t, Range> ranges_;  // by first port
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
};

constexpr uint32_t FloatingBus(uint8_t width) {
  return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

}  // namespace sim
