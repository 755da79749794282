// What one call of a loaded driver may do to its board, checked after the
// call: variable bytes written only inside the fields the call may reach,
// every pool buffer freed, no firmware service outside the driver's few, a
// bounded number of port and memory accesses, and no embedded-controller
// byte written back after its read timed out; and a Get that reports
// success rests on no device that did not answer. The fault-matrix test,
// the hardware-failure table and the driver fuzz target share it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.h"
#include "host/host_exports.h"
#include "hw/ec_map.h"
#include "sim/board.h"

namespace test {

// The embedded-controller reads of a stretch of trace that timed out (the
// address was handed over, and the result never collected before the next
// command), and the addresses written after a read of theirs timed out.
struct EcTimeOuts {
  std::set<uint8_t> TimedOutReads;
  std::vector<uint8_t> Rewritten;
};

inline EcTimeOuts FindEcTimeOuts(const std::vector<sim::Access>& trace) {
  enum class Step { Idle, ReadAddress, ReadResult, WriteAddress, WriteData };
  Step step = Step::Idle;
  uint8_t address = 0;
  EcTimeOuts found;
  for (const sim::Access& a : trace) {
    const auto byte = static_cast<uint8_t>(a.Value);
    if (a.Kind == sim::AccessKind::PortWrite && a.Address == EcCommandPort) {
      if (step == Step::ReadResult) found.TimedOutReads.insert(address);
      step = byte == EcCommandRead ? Step::ReadAddress : byte == EcCommandWrite ? Step::WriteAddress : Step::Idle;
    } else if (a.Kind == sim::AccessKind::PortWrite && a.Address == EcDataPort) {
      if (step == Step::ReadAddress) {
        address = byte;
        step = Step::ReadResult;
      } else if (step == Step::WriteAddress) {
        address = byte;
        step = Step::WriteData;
      } else if (step == Step::WriteData) {
        if (found.TimedOutReads.count(address)) found.Rewritten.push_back(address);
        step = Step::Idle;
      }
    } else if (a.Kind == sim::AccessKind::PortRead && a.Address == EcDataPort && step == Step::ReadResult) {
      step = Step::Idle;
    }
  }
  if (step == Step::ReadResult) found.TimedOutReads.insert(address);
  return found;
}

inline std::string Hex(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

// Port and memory accesses one call may make. The worst legitimate calls
// measured are DRAM-voltage Sets: 274,208 accesses with no embedded
// controller (200 status reads, each spending its poll budget) and 67,068
// on a working board's first write (the RSDP search up to the RSDP). Four
// whole RSDP searches leave room for both, and stop a lookup on every clock
// reading (13 million reads) or a wait without its bound.
inline constexpr uint64_t kCallAccessBound = 4 * 0x20000;

// The overclocking mailbox's register; bit 63 of a write runs a command.
inline constexpr uint32_t kMailboxMsr = 0x150;

// Items whose Set also sets other items (a profile writes the settings it
// names, a switch clears the ratios it replaces), as the fault matrix found
// them: any catalogue field is theirs to write.
inline constexpr std::string_view kSetsOtherItems[] = {"UsbBatteryChargingItem", "CustomRatioItem", "PowerSaveItem",
                                                       "TurboProfileItem"};

// Gets that write a block without looking at BlockSize: the caller gives
// the room the item states. The multi-source switch's Get writes even when
// the block is null, so it always gets its room.
struct BlockRoom {
  std::string_view ClassName;
  size_t Words;
  bool TakesNull;
};
inline constexpr BlockRoom kGetBlockRooms[] = {
    {"MultiSourceSwitchItem", 10, false},
    {"TuneProfileItem", 6, true},
    {"VcoreDowngradeTableItem", 5, true},
};

inline const BlockRoom* GetBlockRoom(const HostSlot& slot) {
  for (const BlockRoom& room : kGetBlockRooms)
    if (slot.ClassName && room.ClassName == slot.ClassName) return &room;
  return nullptr;
}

class CallChecker {
 public:
  CallChecker(sim::Board& board, const HostExports& exports) : board_(board) {
    board_.Memory().SetTraceReads(false);
    for (uint32_t i = 0; i < exports.SlotCount; ++i) {
      const HostSlot& slot = exports.Slots[i];
      if (!slot.VariableName) continue;
      auto& bytes = catalogueFields_[slot.VariableName];
      for (uint32_t b = 0; b < slot.VariableSize; ++b) bytes.insert(slot.VariableOffset + b);
    }
  }

  // Takes the board's state before a call.
  void Before() {
    variables_.clear();
    for (const auto& [key, variable] : board_.Variables().All()) variables_[key.Name] = variable.Data;
    pool_ = board_.Firmware().LivePoolAllocations();
    unexpected_ = board_.Firmware().UnexpectedCalls().size();
    portAccesses_ = board_.Ports().Reads() + board_.Ports().Writes();
    memoryReads_ = board_.Memory().Reads();
    board_.Trace().Clear();
  }

  // What the call since Before() did wrong; empty when nothing. `slot` is
  // the item called, null for a protocol operation (which may reach any
  // catalogue field: SetTurboProfile sets items).
  std::vector<std::string> After(const HostSlot* slot) {
    std::vector<std::string> faults;
    std::map<std::u16string, std::vector<uint8_t>> now;
    for (const auto& [key, variable] : board_.Variables().All()) now[key.Name] = variable.Data;
    std::set<std::u16string> names;
    for (const auto& [name, data] : variables_) names.insert(name);
    for (const auto& [name, data] : now) names.insert(name);
    for (const std::u16string& name : names) {
      const std::vector<uint8_t>* before = variables_.count(name) ? &variables_.at(name) : nullptr;
      const std::vector<uint8_t>* after = now.count(name) ? &now.at(name) : nullptr;
      const size_t length = std::max(before ? before->size() : 0, after ? after->size() : 0);
      for (size_t offset = 0; offset < length; ++offset) {
        const bool had = before && offset < before->size(), has = after && offset < after->size();
        if (had == has && (!had || (*before)[offset] == (*after)[offset])) continue;
        if (!Allowed(slot, name, static_cast<uint32_t>(offset)))
          faults.push_back("variable " + Ascii(name) + " byte " + std::to_string(offset) + " written");
      }
    }
    if (board_.Firmware().LivePoolAllocations() != pool_) faults.push_back("a pool buffer was not freed");
    const auto& unexpected = board_.Firmware().UnexpectedCalls();
    for (size_t i = unexpected_; i < unexpected.size(); ++i) faults.push_back("firmware call " + unexpected[i]);
    const uint64_t accesses = Accesses();
    if (accesses > kCallAccessBound) faults.push_back(std::to_string(accesses) + " port and memory accesses");
    for (const uint8_t address : FindEcTimeOuts(board_.Trace().Since(0)).Rewritten)
      faults.push_back("EC " + Hex(address) + " written back after its read timed out");
    return faults;
  }

  // What a Get that reported `status` since Before() did wrong: success with
  // a value read from a device that did not answer, an EC read that timed
  // out or, with `mailboxStuck`, a command to an overclocking mailbox that
  // never finishes one.
  std::vector<std::string> GetFaults(uint32_t status, bool mailboxStuck) const {
    std::vector<std::string> faults;
    if (status != StatusOk && status != StatusOkDefault) return faults;
    const std::vector<sim::Access> trace = board_.Trace().Since(0);
    for (const uint8_t address : FindEcTimeOuts(trace).TimedOutReads)
      faults.push_back("success after the read of EC " + Hex(address) + " timed out");
    const bool commanded = std::any_of(trace.begin(), trace.end(), [](const sim::Access& a) {
      return a.Kind == sim::AccessKind::MsrWrite && a.Address == kMailboxMsr && (a.Value >> 63) != 0;
    });
    if (mailboxStuck && commanded) faults.push_back("success from a mailbox command that never finished");
    return faults;
  }

  // Port reads and writes, memory reads and writes since Before().
  uint64_t Accesses() const {
    uint64_t memoryWrites = 0;
    for (const sim::Access& a : board_.Trace().Since(0)) memoryWrites += a.Kind == sim::AccessKind::MemWrite;
    return board_.Ports().Reads() + board_.Ports().Writes() - portAccesses_ + board_.Memory().Reads() -
           memoryReads_ + memoryWrites;
  }

  static bool SetsOtherItems(const HostSlot* slot) {
    if (!slot) return true;
    for (const std::string_view name : kSetsOtherItems)
      if (slot->ClassName && name == slot->ClassName) return true;
    return false;
  }

 private:
  bool Allowed(const HostSlot* slot, const std::u16string& name, uint32_t offset) const {
    if (slot && slot->VariableName && name == slot->VariableName && offset >= slot->VariableOffset &&
        offset - slot->VariableOffset < slot->VariableSize)
      return true;
    if (!SetsOtherItems(slot)) return false;
    const auto it = catalogueFields_.find(name);
    return it != catalogueFields_.end() && it->second.count(offset);
  }

  static std::string Ascii(const std::u16string& name) { return std::string(name.begin(), name.end()); }

  sim::Board& board_;
  std::map<std::u16string, std::set<uint32_t>> catalogueFields_;
  std::map<std::u16string, std::vector<uint8_t>> variables_;
  size_t pool_ = 0, unexpected_ = 0;
  uint64_t portAccesses_ = 0, memoryReads_ = 0;
};

}  // namespace test
