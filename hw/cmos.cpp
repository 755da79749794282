#include "hw/cmos.h"

#include "hw/port.h"

namespace {
struct CmosPorts {
  uint16_t Index;
  uint16_t Data;
};
constexpr CmosPorts PortsFor(uint8_t index) {
  return index < 0x80 ? CmosPorts{CmosLowerIndexPort, CmosLowerDataPort}
                      : CmosPorts{CmosUpperIndexPort, CmosUpperDataPort};
}
}  // namespace

uint8_t CmosRead(uint8_t index) {
  const CmosPorts ports = PortsFor(index);
  PortWrite8(ports.Index, index);
  return PortRead8(ports.Data);
}

void CmosUpdate(uint8_t index, uint8_t keep, uint8_t set) {
  const CmosPorts ports = PortsFor(index);
  PortWrite8(ports.Index, index);
  const uint8_t b = PortRead8(ports.Data);
  PortWrite8(ports.Data, static_cast<uint8_t>((b & keep) | set));
}
