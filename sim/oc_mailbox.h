// The processor's overclocking mailbox, model-specific register 0x150: data
// in bits 0-31, command in 32-39, parameter in 40-47, run bit 63. A word
// written with the run bit starts its command; the register then reads back
// as written, run bit set, for a settable number of reads, and after them
// with the run bit clear and the answer in the data bits. Commands: 0x01 the
// parameter's capabilities, 0x10 read its value, 0x11 write it (the value
// changes when the command finishes); any other command or parameter answers
// 0. In the stuck fault mode a command never finishes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/processor.h"

namespace sim {

class Board;

class OverclockingMailbox : public MsrDevice {
 public:
  static constexpr uint32_t kMsr = 0x150;
  static constexpr uint64_t kRun = 1ull << 63;
  static constexpr uint8_t kCapabilities = 0x01, kReadValue = 0x10, kWriteValue = 0x11;

  // Creates a mailbox owned by the board and attaches it to the processor.
  static OverclockingMailbox& Install(Board& board);

  void SetCapabilities(uint8_t parameter, uint32_t answer) { capabilities_[parameter] = answer; }
  void SetValue(uint8_t parameter, uint32_t value) { values_[parameter] = value; }
  uint32_t Value(uint8_t parameter) const;
  // Reads that still show the run bit after each command is written.
  void SetBusyReads(uint32_t reads) { busyReads_ = reads; }
  void SetStuck(bool stuck) { stuck_ = stuck; }

  // Every word written with the run bit, in order.
  const std::vector<uint64_t>& Commands() const { return commands_; }
  uint64_t Reads() const { return reads_; }

  uint64_t ReadMsr() override;
  void WriteMsr(uint64_t value) override;

 private:
  uint32_t Answer(uint8_t command, uint8_t parameter, uint32_t data);

  std::map<uint8_t, uint32_t> capabilities_;
  std::map<uint8_t, uint32_t> values_;
  uint32_t busyReads_ = 0;
  bool stuck_ = false;
  uint64_t register_ = 0;
  bool running_ = false;
  uint32_t busyLeft_ = 0;
  std::vector<uint64_t> commands_;
  uint64_t reads_ = 0;
};

}  // namespace sim
