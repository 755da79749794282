// Operations of the overclocking item classes: the mailbox exchange, the
// DRAM voltage in the embedded controller with its completion wait, and the
// graphics frequency in the processor and the chipset.
#include "items/cpu/overclocking.h"

#include "hw/chipset.h"
#include "hw/ec.h"
#include "hw/hpet.h"
#include "platform/platform.h"

uint64_t MailboxExchange(uint64_t word) {
  platform::WriteMsr(OverclockingMailbox, word);
  uint64_t answer = 0;
  for (uint32_t reads = 0; reads < MailboxReadLimit; ++reads) {
    answer = platform::ReadMsr(OverclockingMailbox);
    if ((answer & MailboxRun) == 0) break;
  }
  return answer;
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
  request.Status = StatusOk;
  request.Value = (uint32_t{high} << 8 | low) - DramVoltageCodeOffset;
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
  for (uint32_t pass = 0; pass < DramVoltagePasses; ++pass) {
    if (clockRuns) clockRuns = WaitMicroseconds(DramVoltagePassMicroseconds);
    // A controller that does not answer the status read will not answer the
    // next one either: each further pass would only spend its whole poll
    // budget, 200 of them about 200 ms.
    uint8_t status = 0;
    if (!EcTryRead(EcDramVoltageStatus, status) || (status & EcDramVoltageBusy) == 0) break;
  }
  request.Status = StatusOk;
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
    MailboxExchange(parameter | MailboxRun | MailboxCommand(MailboxReadCapabilities));
    if ((platform::ReadMsr(OverclockingMailbox) & MailboxCapabilityBit8) == 0) Descriptor.Flags |= ItemFlagBit30;
  }
}

// An item built while the integrated graphics was disabled has no parameter
// to address: it leaves the processor and the chipset alone.
void GraphicsFrequencyItem::Get(ItemRequest& request) {
  if (MailboxParamA == 0) return UnsupportedGetSet(request);
  const uint64_t answer = MailboxExchange(MailboxParamA | MailboxRun | MailboxCommand(MailboxReadValue));
  request.Value = static_cast<uint32_t>(answer & MailboxDataMask) - 1;
  request.Status = StatusOk;
}

// The processor takes the ratio as position + 1 for both parameters, the
// chipset its low byte; no answer is looked at.
void GraphicsFrequencyItem::Set(ItemRequest& request) {
  if (MailboxParamA == 0) return UnsupportedGetSet(request);
  const uint32_t ratio = request.Value + 1;
  const uint64_t parameters[] = {MailboxParamA, MailboxParamB};
  for (const uint64_t parameter : parameters)
    MailboxExchange(parameter | ratio | MailboxRun | MailboxCommand(MailboxWriteValue));
  platform::MmioWrite8(ChipsetGraphicsRatioRegister, static_cast<uint8_t>(ratio));
  request.Status = StatusOk;
}

void FlexRatioItem::Get(ItemRequest& request) { GetWithoutDefaultStatus(*this, request); }
void FlexRatioItem::Set(ItemRequest& request) { SetReportOk(*this, request); }
