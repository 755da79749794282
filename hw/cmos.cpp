/*
 * Chooses a port pair from the index, then leaves the access to the indexed-port helpers.
 */
#include "hw/cmos.h"

#include "hw/port.h"

namespace {
constexpr IndexedPorts PortsFor(uint8_t index) {
  // 0x7F still goes to 0x70/0x71, 0x80 to 0x72/0x73.
  return index < 0x80 ? IndexedPorts{CmosLowerIndexPort, CmosLowerDataPort}
                      : IndexedPorts{CmosUpperIndexPort, CmosUpperDataPort};
}
}  // namespace

uint8_t CmosRead(uint8_t index) { return IndexedRead8(PortsFor(index), index); }

void CmosUpdate(uint8_t index, uint8_t keep, uint8_t set) { IndexedUpdate8(PortsFor(index), index, keep, set); }
