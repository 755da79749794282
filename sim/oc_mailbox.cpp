/*
 * Emulates a command mailbox behind one MSR. A write with kRun set starts a command, and later
 * reads poll it: they return the register unchanged while busy, then one read computes the answer,
 * clears kRun and puts the result in the low 32 bits. Nothing completes without reads.
 */
#include "sim/oc_mailbox.h"

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {
constexpr uint64_t kDataMask = 0xFFFFFFFF;
}  // namespace

OverclockingMailbox& OverclockingMailbox::Install(Board& board) {
  auto& mailbox = board.Own(std::make_unique<OverclockingMailbox>());
  board.Cpu().AttachMsr(kMsr, mailbox);
  return mailbox;
}

uint32_t OverclockingMailbox::Value(uint8_t parameter) const {
  auto it = values_.find(parameter);
  return it == values_.end() ? 0 : it->second;
}

uint32_t OverclockingMailbox::Answer(uint8_t command, uint8_t parameter, uint32_t data) {
  switch (command) {
    case kCapabilities: {
      auto it = capabilities_.find(parameter);
      return it == capabilities_.end() ? 0 : it->second;
    }
    case kReadValue:
      return Value(parameter);
    case kWriteValue:
      // Only parameters that already have a value accept a write; others are ignored, and the
      // answer is 0 either way.
      if (values_.count(parameter)) values_[parameter] = data;
      return 0;
    default:
      return 0;
  }
}

uint64_t OverclockingMailbox::ReadMsr() {
  ++reads_;
  if (running_ && !stuck_) {
    // With busyReads_ at 2, two reads leave the command pending and the third completes it.
    if (busyLeft_ > 0) {
      --busyLeft_;
    } else {
      const auto command = static_cast<uint8_t>(register_ >> 32);
      // The cast keeps bits 40 to 47, leaving kRun and other high bits out of the parameter.
      const auto parameter = static_cast<uint8_t>(register_ >> 40);
      const uint32_t answer = Answer(command, parameter, static_cast<uint32_t>(register_ & kDataMask));
      register_ = (register_ & ~kRun & ~kDataMask) | answer;
      running_ = false;
    }
  }
  return register_;
}

void OverclockingMailbox::WriteMsr(uint64_t value) {
  register_ = value;
  running_ = (value & kRun) != 0;
  // Every write restarts the countdown, so a new command replaces a pending one.
  busyLeft_ = busyReads_;
  if (running_) commands_.push_back(value);
}

}  // namespace sim
