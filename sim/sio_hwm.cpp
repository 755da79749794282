/*
 * Serves the index and data ports from sixteen register banks, except that the bank-select
 * register lives in select_ and so reads the same from each bank. The driver sets the index, then
 * moves data through the selected bank.
 */
#include "sim/sio_hwm.h"

#include <memory>

#include "sim/board.h"

namespace sim {

SioHardwareMonitor& SioHardwareMonitor::Install(Board& board) {
  auto& monitor = board.Own(std::make_unique<SioHardwareMonitor>());
  board.Ports().Attach(kIndexPort, kDataPort, monitor);
  return monitor;
}

uint8_t SioHardwareMonitor::Register(uint8_t bank, uint8_t reg) const {
  return reg == kBankSelect ? select_ : banks_[bank & 0x0F][reg];
}

void SioHardwareMonitor::SetRegister(uint8_t bank, uint8_t reg, uint8_t value) {
  if (reg == kBankSelect)
    select_ = value;
  else
    banks_[bank & 0x0F][reg] = value;
}

uint32_t SioHardwareMonitor::PortRead(uint16_t port, uint8_t) {
  return port == kIndexPort ? index_ : Register(Bank(), index_);
}

void SioHardwareMonitor::PortWrite(uint16_t port, uint8_t, uint32_t value) {
  const auto byte = static_cast<uint8_t>(value);
  if (port == kIndexPort) {
    index_ = byte;
    return;
  }
  // Logged before it takes effect: writing 4 to 0x4E from bank 0 logs bank 0, then selects bank 4.
  writes_.push_back({Bank(), index_, byte});
  SetRegister(Bank(), index_, byte);
}

}  // namespace sim
