/*
 * Decodes the CMOS ports: the even port of each pair latches an index, and the odd port reaches
 * the byte it selects in that bank.
 */
#include "sim/cmos.h"

namespace sim {

uint32_t Cmos::PortRead(uint16_t port, uint8_t) {
  const int bank = port >= 0x72 ? 1 : 0;
  if ((port & 1) == 0) return index_[bank];
  return bytes_[bank * 0x80 + (index_[bank] & 0x7F)];
}

void Cmos::PortWrite(uint16_t port, uint8_t, uint32_t value) {
  const int bank = port >= 0x72 ? 1 : 0;
  if ((port & 1) == 0)
    index_[bank] = static_cast<uint8_t>(value);
  else
    bytes_[bank * 0x80 + (index_[bank] & 0x7F)] = static_cast<uint8_t>(value);
}

}  // namespace sim
