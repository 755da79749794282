// The overclocking group's item classes and the processor registers they
// use: the overclocking mailbox and the core count (the chipset registers of
// the graphics frequency are hw/chipset.h's); the DRAM voltage in
// embedded-controller RAM; and settings that only describe a range of values.
#pragma once

#include <stdint.h>

#include "core/storage.h"
#include "items/cpu/cpu_id.h"

// Model-specific registers.
inline constexpr uint32_t MsrCoreThreadCount = 0x35;  // bits 16-23: core count
inline constexpr uint32_t CoreCountShift = 16;
inline constexpr uint64_t CoreCountMask = 0xFF;

// The overclocking mailbox: data in bits 0-31, command in 32-39, parameter
// in 40-47, and the run bit, which the writer sets and the processor clears
// when the command is done.
inline constexpr uint32_t OverclockingMailbox = 0x150;
inline constexpr uint64_t MailboxRun = 1ull << 63;
inline constexpr uint64_t MailboxDataMask = 0xFFFFFFFF;
constexpr uint64_t MailboxCommand(uint8_t command) { return uint64_t{command} << 32; }
constexpr uint64_t MailboxParameter(uint8_t parameter) { return uint64_t{parameter} << 40; }
inline constexpr uint8_t MailboxReadCapabilities = 0x01;  // data 0
inline constexpr uint8_t MailboxReadValue = 0x10;         // data 0; the answer's data is the value
inline constexpr uint8_t MailboxWriteValue = 0x11;        // data: the new value
// Bit 8 of a capabilities answer; an answer without it marks the graphics
// frequency item's descriptor (ItemFlagBit30).
inline constexpr uint64_t MailboxCapabilityBit8 = 1ull << 8;
// Reads of the register one exchange makes at most, the first after the
// write included. A command still running then is not waited for further:
// the exchange reports that it did not finish, and its answer is no answer.
inline constexpr uint32_t MailboxReadLimit = 10000;

// One mailbox exchange: writes the word, then reads the register until the
// run bit is clear or MailboxReadLimit reads were made. `answer` gets the
// last read; false when the command was still running then.
bool MailboxExchange(uint64_t word, uint64_t& answer);

// The number of cores, bits 16-23 of the core and thread count register.
uint32_t CoreCount();

// Keeps the fields of its variable but never reaches them: Get and Set
// report status 1 and change nothing.
class OcSettingItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;  // AcceptGetSet
  void Set(ItemRequest& request) override;  // AcceptGetSet
};

// The DRAM voltage code in embedded-controller page 1, high byte first; a
// value is the code less DramVoltageCodeOffset. The variable field it
// records is never reached.
class DramVoltageItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};

inline constexpr uint32_t DramVoltageCodeOffset = 0x98;
// After a new code the controller shows a change in progress; each pass
// waits a little over DramVoltagePassMicroseconds and reads the status once.
inline constexpr uint32_t DramVoltagePasses = 200;
inline constexpr uint32_t DramVoltagePassMicroseconds = 10;
// Clock readings one pass makes at most. A working HPET passes 10 us within
// a dozen readings; a clock that has not moved after this many is taken as
// absent, and the remaining passes of that write read the status without
// waiting. A write that finds no HPET at all (no RSDP, no RSDT, no HPET
// table, a zero base) waits in none of its passes.
inline constexpr uint32_t DramVoltageClockReadLimit = 100;

// The mailbox words that select the two parameters the item reads and writes.
struct GraphicsMailboxWords {
  uint64_t ParamA;  // parameter 1: read and written
  uint64_t ParamB;  // parameter 3: written
};

// The integrated graphics frequency, in the processor (through the mailbox)
// and in the chipset. Built with the integrated graphics disabled it holds
// no mailbox words, and its Get and Set are unsupported.
class GraphicsFrequencyItem : public BoardItem {
 public:
  // args.Extra: the GraphicsMailboxWords.
  GraphicsFrequencyItem(const ItemDescriptor& descriptor, const ItemArgs& args);
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;

  uint64_t MailboxParamA = 0;
  uint64_t MailboxParamB = 0;
};

// A byte of the variable whose Get never reports StatusOkDefault.
class FlexRatioItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;  // SetReportOk
};

// A stored item's Get that reports success as StatusOk also when the value
// equals the Default; a store that yields no value still fails.
void GetWithoutDefaultStatus(StoredItem& item, ItemRequest& request);
