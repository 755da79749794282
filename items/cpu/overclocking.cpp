// Operations of the overclocking item classes: the mailbox exchange, the
// DRAM voltage in the embedded controller with its completion wait, and the
// graphics frequency in the processor and the chipset.
#include "items/cpu/overclocking.h"

#include "hw/chipset.h"
#include "hw/ec.h"
#include "hw/hpet.h"
#include "platform/platform.h"

bool MailboxExchange(uint64_t word, uint64_t& answer) {
  platform::WriteMsr(OverclockingMailbox, word);
  for (uint32_t reads = 0; reads < MailboxReadLimit; ++reads) {
    answer = platform::ReadMsr(OverclockingMailbox);
    if ((answer & MailboxRun) == 0) return true;
  }
  return false;
}

uint32_t CoreCount() {
  return static_cast<uint32_t>((platform::ReadMsr(MsrCoreThreadCount) >> CoreCountShift) & CoreCountMask);
}

void GetWithoutDefaultStatus(StoredItem& item, ItemRequest& request) {
  StoredItemGet(item, request);
  if (request.Status == StatusOkDefault) request.Status = StatusOk;
}

void OcSettingItem::Get(ItemRequest& request) { AcceptGetSet(request); }
void OcSettingItem::Set(ItemRequest& request) { AcceptGetSet(request); }

// Page 0 is written before page 1 although it should be selected already.
void DramVoltageItem::Get(ItemRequest& request) {
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  uint8_t high, low;
  {
    EcPageScope page(ec, EcPage1);
    high = ec.Read(EcDramVoltageHigh);
    low = ec.Read(EcDramVoltageLow);
  }
  ReportReading(request, (uint32_t{high} << 8 | low) - DramVoltageCodeOffset, ec.Answered());
}

namespace {

// Waits until the clock has run more than `microseconds` past its first
// reading here, or until DramVoltageClockReadLimit readings show it did not.
// Returns false when the clock did not get there. The elapsed time is a
// wrapping difference, so a start just below 2^32 still waits its time.
bool WaitMicroseconds(uint32_t microseconds) {
  const uint32_t start = HpetMicroseconds();
  for (uint32_t reads = 1; reads < DramVoltageClockReadLimit; ++reads)
    if (HpetMicroseconds() - start > microseconds) return true;
  return false;
}

}  // namespace

// No range check: the low 16 bits of the value plus the offset are written.
// The change is confirmed when the busy bit reads clear within the passes.
void DramVoltageItem::Set(ItemRequest& request) {
  const uint32_t code = request.Value + DramVoltageCodeOffset;
  EcSequence ec;
  {
    EcPageScope page(ec, EcPage1);
    ec.Write(EcDramVoltageHigh, static_cast<uint8_t>(code >> 8));
    ec.Write(EcDramVoltageLow, static_cast<uint8_t>(code));
  }
  // One lookup per write: without an HPET every reading would search for
  // it again, the 128 KiB RSDP search included.
  bool clockRuns = HpetFound();
  bool done = false;
  for (uint32_t pass = 0; pass < DramVoltagePasses; ++pass) {
    if (clockRuns) clockRuns = WaitMicroseconds(DramVoltagePassMicroseconds);
    // A controller that does not answer the status read will not answer the
    // next one either: each further pass would only spend its whole poll
    // budget, 200 of them about 200 ms.
    uint8_t status = 0;
    if (!ec.TryRead(EcDramVoltageStatus, status)) break;
    done = (status & EcDramVoltageBusy) == 0;
    if (done) break;
  }
  ReportTaken(request, ec.Answered() && done);
}

GraphicsFrequencyItem::GraphicsFrequencyItem(const ItemDescriptor& descriptor, const ItemArgs& args)
    : BoardItem(descriptor) {
  if (platform::MmioRead32(HostBridgeGraphicsControl) & GraphicsControlIgdDisabled) {
    Descriptor.Flags |= ItemFlagBit26;
    return;
  }
  Descriptor.Default = uint32_t{platform::MmioRead8(ChipsetGraphicsDefaultRegister)} - 1;
  const auto& words = *static_cast<const GraphicsMailboxWords*>(args.Extra);
  MailboxParamA = words.ParamA;
  MailboxParamB = words.ParamB;
  // Either parameter answering without bit 8 marks the descriptor.
  const uint64_t parameters[] = {MailboxParamA, MailboxParamB};
  for (const uint64_t parameter : parameters) {
    uint64_t answer = 0;
    MailboxExchange(parameter | MailboxRun | MailboxCommand(MailboxReadCapabilities), answer);
    if ((platform::ReadMsr(OverclockingMailbox) & MailboxCapabilityBit8) == 0) Descriptor.Flags |= ItemFlagBit30;
  }
}

// An item built while the integrated graphics was disabled has no parameter
// to address: it leaves the processor and the chipset alone.
void GraphicsFrequencyItem::Get(ItemRequest& request) {
  if (MailboxParamA == 0) return UnsupportedGetSet(request);
  uint64_t answer = 0;
  const bool finished = MailboxExchange(MailboxParamA | MailboxRun | MailboxCommand(MailboxReadValue), answer);
  ReportReading(request, static_cast<uint32_t>(answer & MailboxDataMask) - 1, finished);
}

// The processor takes the ratio as position + 1 for both parameters, the
// chipset its low byte. An exchange that did not finish fails the Set; the
// other writes go ahead all the same, their data being the caller's.
void GraphicsFrequencyItem::Set(ItemRequest& request) {
  if (MailboxParamA == 0) return UnsupportedGetSet(request);
  const uint32_t ratio = request.Value + 1;
  const uint64_t parameters[] = {MailboxParamA, MailboxParamB};
  bool finished = true;
  for (const uint64_t parameter : parameters) {
    uint64_t answer = 0;
    finished = MailboxExchange(parameter | ratio | MailboxRun | MailboxCommand(MailboxWriteValue), answer) && finished;
  }
  platform::MmioWrite8(ChipsetGraphicsRatioRegister, static_cast<uint8_t>(ratio));
  ReportTaken(request, finished);
}

void FlexRatioItem::Get(ItemRequest& request) { GetWithoutDefaultStatus(*this, request); }
void FlexRatioItem::Set(ItemRequest& request) { SetReportOk(*this, request); }
