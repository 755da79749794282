#include "hw/port.h"

#include "core/mem.h"
#include "platform/platform.h"

uint32_t PortRead(uint16_t port, void* destination, uint8_t width) {
  switch (width) {
    case 1: {
      const uint8_t v = platform::PortIn8(port);
      MemCopy(destination, &v, sizeof(v));
      return 1;
    }
    case 2: {
      const uint16_t v = platform::PortIn16(port);
      MemCopy(destination, &v, sizeof(v));
      return 1;
    }
    case 4: {
      const uint32_t v = platform::PortIn32(port);
      MemCopy(destination, &v, sizeof(v));
      return 1;
    }
    default:
      return 0;
  }
}

uint32_t PortWrite(uint16_t port, uint32_t value, uint8_t width) {
  switch (width) {
    case 1:
      platform::PortOut8(port, static_cast<uint8_t>(value));
      return 1;
    case 2:
      platform::PortOut16(port, static_cast<uint16_t>(value));
      return 1;
    case 4:
      platform::PortOut32(port, value);
      return 1;
    default:
      return 0;
  }
}

uint8_t PortRead8(uint16_t port) {
  uint8_t value = 0;
  PortRead(port, &value, 1);
  return value;
}

uint32_t PortWrite8(uint16_t port, uint8_t value) { return PortWrite(port, value, 1); }
