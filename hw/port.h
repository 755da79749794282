// I/O port access by width. Every port access of the driver is a byte access
// through PortRead8/PortWrite8, which are the by-width forms at width 1
// without the width dispatch: a sensor reading is little more than its port
// read.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Returns 1 when done, 0 for a width other than 1, 2 or 4 (no port touched).
uint32_t PortRead(uint16_t port, void* destination, uint8_t width);
uint32_t PortWrite(uint16_t port, uint32_t value, uint8_t width);

inline uint8_t PortRead8(uint16_t port) { return platform::PortIn8(port); }

inline uint32_t PortWrite8(uint16_t port, uint8_t value) {
  platform::PortOut8(port, value);
  return 1;
}

// A register file behind two ports: a register's number is written to the
// index port, then its value moves through the data port.
struct IndexedPorts {
  uint16_t Index;
  uint16_t Data;
};

inline uint8_t IndexedRead8(IndexedPorts ports, uint8_t reg) {
  PortWrite8(ports.Index, reg);
  return PortRead8(ports.Data);
}

inline void IndexedWrite8(IndexedPorts ports, uint8_t reg, uint8_t value) {
  PortWrite8(ports.Index, reg);
  PortWrite8(ports.Data, value);
}

// Rewrites the register as (value & keep) | set, naming it once for both
// the read and the write-back.
inline void IndexedUpdate8(IndexedPorts ports, uint8_t reg, uint8_t keep, uint8_t set) {
  PortWrite8(ports.Index, reg);
  PortWrite8(ports.Data, static_cast<uint8_t>((PortRead8(ports.Data) & keep) | set));
}
