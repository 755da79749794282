/*
 * Moves one value of 1, 2 or 4 bytes through an I/O port, picking the platform call from a width
 * known only at run time.
 */
#include "hw/port.h"

#include "platform/platform.h"

uint32_t PortRead(uint16_t port, void* destination, uint8_t width) {
  switch (width) {
    case 1: {
      const uint8_t v = platform::PortIn8(port);
      // Copying by size lets destination have any alignment; it needs room for width bytes.
      __builtin_memcpy(destination, &v, sizeof(v));
      return 1;
    }
    case 2: {
      const uint16_t v = platform::PortIn16(port);
      __builtin_memcpy(destination, &v, sizeof(v));
      return 1;
    }
    case 4: {
      const uint32_t v = platform::PortIn32(port);
      __builtin_memcpy(destination, &v, sizeof(v));
      return 1;
    }
    default:
      // destination keeps its old contents here.
      return 0;
  }
}

uint32_t PortWrite(uint16_t port, uint32_t value, uint8_t width) {
  switch (width) {
    case 1:
      // Higher bits are dropped: 0x1234 goes out as 0x34.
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
