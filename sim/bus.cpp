/*
 * Routes port reads and writes to the device whose claimed range holds the port; each access is
 * counted and traced even when no device claims it.
 */
#include "sim/bus.h"

#include <stdexcept>

namespace sim {

void PortBus::Attach(uint16_t first, uint16_t last, PortDevice& device) {
  // The counter is 32 bits wide because a 16-bit one would wrap at last = 0xFFFF and never end the
  // loop.
  for (uint32_t p = first; p <= last; ++p)
    if (Find(static_cast<uint16_t>(p))) throw std::logic_error("port already claimed");
  ranges_[first] = {last, &device};
}

void PortBus::Detach(uint16_t first) { ranges_.erase(first); }

PortDevice* PortBus::Find(uint16_t port) const {
  // Attach refuses overlaps, so only the last range starting at or below the port can hold it.
  auto it = ranges_.upper_bound(port);
  if (it == ranges_.begin()) return nullptr;
  --it;
  return port <= it->second.Last ? it->second.Device : nullptr;
}

uint32_t PortBus::Read(uint16_t port, uint8_t width) {
  PortDevice* device = Find(port);
  const uint32_t value = device ? device->PortRead(port, width) & FloatingBus(width) : FloatingBus(width);
  ++reads_;
  trace_.Record({AccessKind::PortRead, port, width, value});
  return value;
}

void PortBus::Write(uint16_t port, uint8_t width, uint32_t value) {
  value &= FloatingBus(width);
  ++writes_;
  trace_.Record({AccessKind::PortWrite, port, width, value});
  if (PortDevice* device = Find(port)) device->PortWrite(port, width, value);
}

}  // namespace sim
