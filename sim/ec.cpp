/*
 * Plays the controller's side of the command and data handshake on two ports. PortWrite latches a
 * byte and passes it to Accept, a state machine that carries out the command at once, while Status
 * decides when the driver sees the byte taken and the result ready. Time passes only through reads
 * of the command port, so delays are counted in status reads.
 */
#include "sim/ec.h"

#include <memory>
#include <stdexcept>

#include "sim/board.h"

namespace sim {

namespace {
constexpr uint16_t kDataPort = 0x62;
constexpr uint16_t kCommandPort = 0x66;
constexpr uint8_t kObf = 0x01, kIbf = 0x02, kBusy = 0x04;
constexpr uint8_t kRead = 0x80, kWrite = 0x81, kVrmNotify = 0xB0;
constexpr uint8_t kPageSelect = 0xFF;
}  // namespace

EmbeddedController& EmbeddedController::Install(Board& board) {
  auto& ec = board.Own(std::make_unique<EmbeddedController>());
  board.Ports().Attach(kDataPort, kDataPort, ec);
  board.Ports().Attach(kCommandPort, kCommandPort, ec);
  return ec;
}

uint8_t EmbeddedController::FanRam(uint8_t fan, uint8_t address) const {
  if (!IsFanRegister(0, address)) throw std::out_of_range("not a fan register");
  auto bank = fanBanks_.find(fan);
  return bank == fanBanks_.end() ? 0 : bank->second[address - kFirstFanRegister];
}

void EmbeddedController::SetFanRam(uint8_t fan, uint8_t address, uint8_t value) {
  if (!IsFanRegister(0, address)) throw std::out_of_range("not a fan register");
  fanBanks_[fan][address - kFirstFanRegister] = value;
}

uint8_t EmbeddedController::Ram(uint8_t page, uint8_t address) const {
  if (address == kPageSelect) return page_;
  // The bank comes from page 0's cell 0x43 at the moment of access, so a new fan select redirects
  // the same addresses.
  if (IsFanRegister(page, address)) return FanRam(ram_[0][kFanSelect], address);
  return ram_.at(page)[address];
}

void EmbeddedController::SetRam(uint8_t page, uint8_t address, uint8_t value) {
  if (address == kPageSelect)
    page_ = value;
  else if (IsFanRegister(page, address))
    SetFanRam(ram_[0][kFanSelect], address, value);
  else
    ram_.at(page)[address] = value;
}

uint8_t EmbeddedController::ReadRam(uint8_t address) const {
  if (address == kPageSelect) return page_;
  // The page register accepts any byte, but only pages 0 to 2 exist. On another page reads give
  // 0xFF and writes are dropped, except to the page select, which is the way back.
  return page_ < ram_.size() ? Ram(page_, address) : 0xFF;
}

void EmbeddedController::WriteRam(uint8_t address, uint8_t value) {
  if (address == kPageSelect || page_ < ram_.size()) SetRam(page_, address, value);
}

uint8_t EmbeddedController::Status() {
  if (mode_ == Mode::StuckBusy) return kIbf | kBusy | (obf_ ? kObf : 0);
  if (busyPolls_ > 0) {
    --busyPolls_;
    return kBusy | (ibf_ ? kIbf : 0) | (obf_ ? kObf : 0);
  }
  if (ibf_) {
    // With 2 slow polls after a read's address byte, status reads one and two show IBF, the third
    // shows it taken and starts the output countdown, and the fifth shows OBF.
    if (pollsUntilTaken_ > 0) {
      --pollsUntilTaken_;
      return kIbf | kBusy | (obf_ ? kObf : 0);
    }
    ibf_ = false;
  }
  if (outputPending_ && mode_ != Mode::NeverReady) {
    if (pollsUntilOutput_ > 0) {
      --pollsUntilOutput_;
    } else {
      outputPending_ = false;
      obf_ = true;
    }
  }
  return obf_ ? kObf : 0;
}

uint32_t EmbeddedController::PortRead(uint16_t port, uint8_t) {
  if (mode_ == Mode::Absent) return 0xFF;
  if (port == kCommandPort) return Status();
  obf_ = false;
  return output_;
}

void EmbeddedController::PortWrite(uint16_t port, uint8_t, uint32_t value) {
  if (mode_ == Mode::Absent) return;
  const auto byte = static_cast<uint8_t>(value);
  // A byte written while the last one is still in the input buffer is lost,
  // as on the real interface.
  if (ibf_ || mode_ == Mode::StuckBusy) return;
  // IBF must be set before Accept runs, because Accept clears it again in EarlyResult mode.
  ibf_ = true;
  pollsUntilTaken_ = mode_ == Mode::Slow ? slowPolls_ : 0;
  Accept(port == kCommandPort, byte);
}

void EmbeddedController::Accept(bool isCommand, uint8_t byte) {
  if (isCommand) {
    // A command byte in any phase abandons the unfinished transaction, which then never reaches
    // the log. The page is captured here, so a write to the page select is logged with the page in
    // force before it.
    current_ = Transaction{byte, page_, 0, 0, {}};
    obf_ = false;
    outputPending_ = false;
    if (byte == kRead || byte == kWrite) {
      phase_ = Phase::Address;
    } else if (byte == kVrmNotify) {
      phase_ = Phase::CommandData;
      dataExpected_ = 2;
    } else {
      log_.push_back(current_);
      phase_ = Phase::Idle;
    }
    return;
  }
  switch (phase_) {
    case Phase::Address:
      current_.Address = byte;
      if (current_.Command == kRead) {
        // The value is fetched now, not when OBF rises, so a later RAM change does not alter a
        // pending result.
        output_ = ReadRam(byte);
        current_.Value = output_;
        if (mode_ == Mode::EarlyResult) {
          ibf_ = false;
          obf_ = true;
          busyPolls_ = slowPolls_;
        } else {
          outputPending_ = true;
          pollsUntilOutput_ = mode_ == Mode::Slow ? slowPolls_ : 0;
        }
        log_.push_back(current_);
        phase_ = Phase::Idle;
      } else {
        phase_ = Phase::Data;
      }
      break;
    case Phase::Data:
      current_.Value = byte;
      WriteRam(current_.Address, byte);
      log_.push_back(current_);
      phase_ = Phase::Idle;
      break;
    case Phase::CommandData:
      current_.Data.push_back(byte);
      if (current_.Data.size() == dataExpected_) {
        log_.push_back(current_);
        phase_ = Phase::Idle;
      }
      break;
    case Phase::Idle:
      break;  // a stray data byte: the controller ignores it
  }
}

}  // namespace sim
