// The voltage-regulator items' operations over the register map: the writes
// of each setting, the read-back of its codes and the change notice.
#include "items/cpu/vrm.h"

#include "core/slots.h"
#include "hw/ec.h"
#include "items/cpu/vrm_map.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint8_t gVrmManualFrequency = 0;

namespace {

template <size_t N>
const VrmRegisterRow* FindVrmRow(const VrmRegisterRow (&rows)[N], ItemId id) {
  const size_t i = VrmRowIndex(rows, id);
  return i < N ? &rows[i] : nullptr;
}

// Every Set clears the flag before it touches the controller; an absent flag
// item is skipped.
void ClearVrmCmosFlag() { SetThroughSlot(SlotVrmCmosFlag, 0); }

struct VrmMasks {
  uint8_t First;
  uint8_t Second;
};

// Performs the row's writes for index i (page 0 selected) and returns the
// notice's mask bytes.
VrmMasks WriteVrmRegisters(EcSequence& ec, const VrmRegisterRow& row, uint8_t i) {
  switch (row.Write) {
    case VrmWrite::Codes:
      if (row.HasLead) ec.Write(row.LeadRegister, row.LeadValue);
      for (uint8_t k = 0; k < row.Width; ++k) ec.Write(row.Registers[k], row.Codes[i].Bytes[k]);
      return {row.First, row.Second};
    case VrmWrite::ManualFrequency:
      gVrmManualFrequency = i != 0 ? 1 : 0;
      return {0, 0};
    case VrmWrite::SpreadSpectrum:
      if (gVrmManualFrequency) return {0, 0};
      ec.Write(EcVrmFrequency, i == 1 ? SpreadSpectrumOn : VrmFrequencyCodes[SpreadSpectrumOffIndex].Bytes[0]);
      return {row.First, row.Second};
    case VrmWrite::Nothing:
      break;
  }
  return {0, 0};
}

// The Set of both classes. An index past the setting's code table names no
// code: such a Set is refused and changes nothing, neither the controller nor
// the value the Get answers.
void WriteVrmSetting(const VrmRegisterRow* row, uint32_t& lastValue, ItemRequest& request) {
  const auto i = static_cast<uint8_t>(request.Value);
  if (row && row->Write == VrmWrite::Codes && i >= row->Count) {
    request.Status = StatusFailed;
    return;
  }
  ClearVrmCmosFlag();
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  const VrmMasks masks = row ? WriteVrmRegisters(ec, *row, i) : VrmMasks{0, 0};
  const bool notified = SendVrmChangeNotify(masks.First, masks.Second);
  lastValue = request.Value;
  ReportTaken(request, ec.Answered() && notified);
}

// The first index whose code the registers hold, or the row's Count when
// none does. Every register is read, in order, before the search.
uint32_t ReadBackIndex(EcSequence& ec, const VrmRegisterRow& row) {
  uint8_t held[MaxVrmRegisters] = {};
  for (uint8_t k = 0; k < row.Width; ++k) held[k] = ec.Read(row.Registers[k]);
  uint32_t index = 0;
  for (; index < row.Count; ++index) {
    uint8_t k = 0;
    while (k < row.Width && row.Codes[index].Bytes[k] == held[k]) ++k;
    if (k == row.Width) break;
  }
  return index;
}

}  // namespace

bool SendVrmChangeNotify(uint8_t first, uint8_t second) {
  return EcWaitWriteCommand(VrmChangeNotify) && EcWaitWriteData(first) && EcWaitWriteData(second);
}

// A code that matches no entry is no error; the Get then answers the value
// last set. Codes that never came are no code: the Get fails. Without a
// read-back the value is the last one set, whatever the page write did.
void VrmOptionItem::Get(ItemRequest& request) {
  uint32_t value = LastValue;
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  const VrmRegisterRow* row = FindVrmRow(VrmOptionRows, Id());
  const bool readsBack = row && row->ReadsBack;
  if (readsBack)
    if (const uint32_t index = ReadBackIndex(ec, *row); index < row->Count) value = index;
  ReportReading(request, value, ec.Answered() || !readsBack);
}

void VrmOptionItem::Set(ItemRequest& request) {
  WriteVrmSetting(FindVrmRow(VrmOptionRows, Id()), LastValue, request);
}

void VrmFixedFrequencyItem::Get(ItemRequest& request) {
  request.Status = StatusOk;
  request.Value = LastValue;
}

void VrmFixedFrequencyItem::Set(ItemRequest& request) {
  WriteVrmSetting(FindVrmRow(VrmFixedFrequencyRows, Id()), LastValue, request);
}
