// The voltage-regulator group: the code tables, the register map of each
// setting (what its Set writes, what its Get reads back, which bits its
// notice carries), the two item classes, and the 16 rows of the chain in
// build order, with the checks that hold the rows to the register map.
#include "items/cpu/vrm.h"

#include "core/chains.h"
#include "hw/ec.h"

constinit uint8_t gVrmManualFrequency = 0;

namespace {

// The code bytes of one option index: one per register of its setting.
inline constexpr uint8_t kMaxVrmRegisters = 4;
struct VrmCode {
  uint8_t Bytes[kMaxVrmRegisters];
};

// Option index to code. The graphics tables are tables of their own, although
// they hold the same bytes as their processor-core twins.
constexpr VrmCode LlcCodes[] = {{0xDD}, {0xCC}, {0xAA}, {0x88}, {0x66}, {0x44}, {0x22}};
constexpr VrmCode GraphicsLlcCodes[] = {{0xDD}, {0xCC}, {0xAA}, {0x88}, {0x66}, {0x44}, {0x22}};
constexpr VrmCode CurrentCapabilityCodes[] = {{0x08}, {0x09}, {0x0A}, {0x0B}, {0x0C}};
constexpr VrmCode GraphicsCurrentCapabilityCodes[] = {{0x08}, {0x09}, {0x0A}, {0x0B}, {0x0C}};
constexpr VrmCode VrmFrequencyCodes[] = {{0x22}, {0x33}, {0x44}, {0x55}, {0x66}, {0x77}};
constexpr VrmCode GraphicsVrmFrequencyCodes[] = {{0x22}, {0x33}, {0x44}, {0x55}, {0x66}, {0x77}};
constexpr VrmCode PowerDutyCodes[] = {{0x45, 0x44}, {0x44, 0x44}};  // EcVrmPowerDuty0, EcVrmPowerDuty1
constexpr VrmCode PhaseControlCodes[] = {  // EcVrmPhaseControl0 to EcVrmPhaseControl3
    {0x00, 0x00, 0x00, 0x00},
    {0x33, 0x33, 0x19, 0xE0},
    {0x33, 0x33, 0x19, 0x00},
};

// Spread spectrum on takes the frequency register to this byte; off sets the
// frequency code of index 1.
constexpr uint8_t kSpreadSpectrumOn = 0xFF;
constexpr uint8_t kSpreadSpectrumOffIndex = 1;

// EcVrmPowerDutyMode takes this before the power-duty codes.
constexpr uint8_t kPowerDutyMode = 0x04;

enum class VrmWrite : uint8_t {
  Codes,            // the registers take the codes of index i, in order
  ManualFrequency,  // no register: gVrmManualFrequency follows i
  SpreadSpectrum,   // EcVrmFrequency, unless a manual frequency holds it
  Nothing,          // no register of its own: the Set only notifies
};

// One setting's row of the register map.
struct VrmRegisterRow {
  ItemId Id;
  VrmWrite Write = VrmWrite::Nothing;
  bool ReadsBack = false;  // the Get looks the registers' bytes up in Codes
  bool HasLead = false;   // LeadRegister := LeadValue before the codes
  uint8_t LeadRegister = 0;
  uint8_t LeadValue = 0;
  uint8_t Width = 0;  // registers, and code bytes per index
  uint8_t Registers[kMaxVrmRegisters] = {};
  const VrmCode* Codes = nullptr;
  uint8_t Count = 0;  // entries of Codes
  uint8_t First = 0;  // the notice's mask bytes
  uint8_t Second = 0;
};

enum class ReadBack : bool { No, Yes };

template <size_t W, size_t N>
constexpr VrmRegisterRow CodeRow(ItemId id, const uint8_t (&registers)[W], const VrmCode (&codes)[N],
                                 ReadBack readBack, uint8_t first, uint8_t second) {
  static_assert(W <= kMaxVrmRegisters && N <= 0xFF);
  VrmRegisterRow row{.Id = id, .Write = VrmWrite::Codes, .ReadsBack = readBack == ReadBack::Yes};
  row.Width = static_cast<uint8_t>(W);
  for (size_t k = 0; k < W; ++k) row.Registers[k] = registers[k];
  row.Codes = codes;
  row.Count = static_cast<uint8_t>(N);
  row.First = first;
  row.Second = second;
  return row;
}

constexpr VrmRegisterRow WithLead(VrmRegisterRow row, uint8_t leadRegister, uint8_t leadValue) {
  row.HasLead = true;
  row.LeadRegister = leadRegister;
  row.LeadValue = leadValue;
  return row;
}

// The settings of VrmOptionItem. "CPU Graphics Switching Frequency" has no
// register: the graphics regulator has no spread-spectrum setting for it to
// gate, so its Set only notifies, with no bit.
constexpr VrmRegisterRow kVrmOptionRows[] = {
    CodeRow(0x0E080020, {EcVrmLoadLine}, LlcCodes, ReadBack::Yes, VrmChangedCpuLoadLine, 0),
    CodeRow(0x0E080021, {EcVrmCurrentCapability}, CurrentCapabilityCodes, ReadBack::Yes,
            VrmChangedCpuCurrentCapability, 0),
    {.Id = 0x0E070022, .Write = VrmWrite::ManualFrequency},
    {.Id = 0x0E070023, .Write = VrmWrite::SpreadSpectrum, .First = VrmChangedCpuFrequency},
    WithLead(CodeRow(0x0E080024, {EcVrmPowerDuty0, EcVrmPowerDuty1}, PowerDutyCodes, ReadBack::No, 0,
                     VrmChangedPowerDuty),
             EcVrmPowerDutyMode, kPowerDutyMode),
    CodeRow(0x0E080026, {EcVrmPhaseControl0, EcVrmPhaseControl1, EcVrmPhaseControl2, EcVrmPhaseControl3},
            PhaseControlCodes, ReadBack::Yes, 0, VrmChangedPhaseControl),
    CodeRow(0x0E08002A, {EcVrmGraphicsLoadLine}, GraphicsLlcCodes, ReadBack::Yes, VrmChangedGraphicsLoadLine, 0),
    CodeRow(0x0E08002B, {EcVrmGraphicsCurrentCapability}, GraphicsCurrentCapabilityCodes, ReadBack::Yes,
            VrmChangedGraphicsCurrentCapability, 0),
    {.Id = 0x0E070072, .Write = VrmWrite::Nothing},
};

// The settings of VrmFixedFrequencyItem.
constexpr VrmRegisterRow kVrmFixedFrequencyRows[] = {
    CodeRow(0x0E010025, {EcVrmFrequency}, VrmFrequencyCodes, ReadBack::No, VrmChangedCpuFrequency, 0),
    CodeRow(0x0E010075, {EcVrmGraphicsFrequency}, GraphicsVrmFrequencyCodes, ReadBack::No,
            VrmChangedGraphicsFrequency, 0),
};

template <size_t N>
constexpr size_t VrmRowIndex(const VrmRegisterRow (&rows)[N], ItemId id) {
  size_t i = 0;
  while (i < N && rows[i].Id != id) ++i;
  return i;
}

template <size_t N>
const VrmRegisterRow* FindVrmRow(const VrmRegisterRow (&rows)[N], ItemId id) {
  const size_t i = VrmRowIndex(rows, id);
  return i < N ? &rows[i] : nullptr;
}

// The VrmCmosFlag item, fifth in the chain.
constexpr SlotIndex kVrmCmosFlagSlot = VrmSlots + 4;

// Every Set clears the flag before it touches the controller; an absent flag
// item is skipped.
void ClearVrmCmosFlag() { SetThroughSlot(kVrmCmosFlagSlot, 0); }

struct VrmMasks {
  uint8_t First;
  uint8_t Second;
};

// Performs the row's writes for index i (page 0 selected) and returns the
// notice's mask bytes.
VrmMasks WriteVrmRegisters(const VrmRegisterRow& row, uint8_t i) {
  switch (row.Write) {
    case VrmWrite::Codes:
      if (row.HasLead) EcWrite(row.LeadRegister, row.LeadValue);
      for (uint8_t k = 0; k < row.Width; ++k) EcWrite(row.Registers[k], row.Codes[i].Bytes[k]);
      return {row.First, row.Second};
    case VrmWrite::ManualFrequency:
      gVrmManualFrequency = i != 0 ? 1 : 0;
      return {0, 0};
    case VrmWrite::SpreadSpectrum:
      if (gVrmManualFrequency) return {0, 0};
      EcWrite(EcVrmFrequency, i == 1 ? kSpreadSpectrumOn : VrmFrequencyCodes[kSpreadSpectrumOffIndex].Bytes[0]);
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
  EcWrite(EcPageSelect, EcPage0);
  const VrmMasks masks = row ? WriteVrmRegisters(*row, i) : VrmMasks{0, 0};
  SendVrmChangeNotify(masks.First, masks.Second);
  lastValue = request.Value;
  request.Status = StatusOk;
}

// The first index whose code the registers hold, or the row's Count when
// none does. Every register is read, in order, before the search.
uint32_t ReadBackIndex(const VrmRegisterRow& row) {
  uint8_t held[kMaxVrmRegisters] = {};
  for (uint8_t k = 0; k < row.Width; ++k) held[k] = EcRead(row.Registers[k]);
  uint32_t index = 0;
  for (; index < row.Count; ++index) {
    uint8_t k = 0;
    while (k < row.Width && row.Codes[index].Bytes[k] == held[k]) ++k;
    if (k == row.Width) break;
  }
  return index;
}

}  // namespace

void SendVrmChangeNotify(uint8_t first, uint8_t second) {
  if (EcWaitWriteCommand(VrmChangeNotify) && EcWaitWriteData(first)) EcWaitWriteData(second);
}

// A code that matches no entry is no error; the Get then answers the value
// last set.
void VrmOptionItem::Get(ItemRequest& request) {
  request.Value = LastValue;
  EcWrite(EcPageSelect, EcPage0);
  const VrmRegisterRow* row = FindVrmRow(kVrmOptionRows, Id());
  if (row && row->ReadsBack)
    if (const uint32_t index = ReadBackIndex(*row); index < row->Count) request.Value = index;
  request.Status = StatusOk;
}

void VrmOptionItem::Set(ItemRequest& request) {
  WriteVrmSetting(FindVrmRow(kVrmOptionRows, Id()), LastValue, request);
}

void VrmFixedFrequencyItem::Get(ItemRequest& request) {
  request.Status = StatusOk;
  request.Value = LastValue;
}

void VrmFixedFrequencyItem::Set(ItemRequest& request) {
  WriteVrmSetting(FindVrmRow(kVrmFixedFrequencyRows, Id()), LastValue, request);
}

namespace {

constexpr const char* const LlcOptionNames[] = {"Level 1", "Level 2", "Level 3", "Level 4",
                                                "Level 5", "Level 6", "Level 7"};
constexpr const char* const CurrentCapabilityOptionNames[] = {"100%", "110%", "120%", "130%", "140%"};
constexpr const char* const PowerDutyOptionNames[] = {"N.Kovar", "Extreme"};
constexpr const char* const PhaseControlOptionNames[] = {"Standard", "Optimized", "Extreme"};

constexpr const ItemClass* Marker = &ClassOf<FeatureMarkerItem>;
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Cmos = &ClassOf<CmosItem>;
constexpr const ItemClass* Option = &ClassOf<VrmOptionItem>;
constexpr const ItemClass* FixedFrequency = &ClassOf<VrmFixedFrequencyItem>;

// A setting whose value is an option index; its Count is its list's length.
template <size_t N>
constexpr ItemRow OptionList(ItemId id, const char* name, const char* const (&options)[N], uint32_t offset) {
  return {.Id = id, .Name = name, .Class = Option, .Count = N, .Options = options,
          .Args = InVariable(OcSettingsVariable, offset, 1)};
}

constexpr ItemRow Switch(ItemId id, const char* name, uint32_t offset) {
  return {.Id = id, .Name = name, .Class = Option, .Step = 1, .Count = 2,
          .Args = InVariable(OcSettingsVariable, offset, 1)};
}

// 25 to 50 in steps of 5, exchanged as the index 0 to 5.
constexpr ItemRow FixedFrequencyRow(ItemId id, const char* name, uint32_t offset) {
  return {.Id = id, .Name = name, .Class = FixedFrequency, .Default = 30, .Base = 25, .Step = 5, .Count = 6,
          .Args = InVariable(OcSettingsVariable, offset, 2)};
}

constexpr ItemRow kVrmItems[] = {
    {.Id = 0x0E0A0011, .Name = "ICPU Value", .Class = Marker},
    {.Id = 0x0E020012, .Name = "VCPU Value", .Class = Marker},
    {.Id = 0x0E0B0013, .Name = "PCPU Value", .Class = Marker},
    {.Id = 0x0E0600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 3},
    {.Id = 0x0E0600A1, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x5B, 0x01, 4)},  // VrmCmosFlag
    OptionList(0x0E080020, "CPU Load-line Calibration", LlcOptionNames, 0x2377),
    OptionList(0x0E080021, "CPU Current Capability", CurrentCapabilityOptionNames, 0x2378),
    Switch(0x0E070022, "CPU VRM Switching Frequency", 0x2379),
    FixedFrequencyRow(0x0E010025, "Fixed CPU VRM Switching Frequency", 0x237A),
    Switch(0x0E070023, "VRM Spread Spectrum", 0x237C),
    OptionList(0x0E080024, "CPU Power Duty Control", PowerDutyOptionNames, 0x237E),
    OptionList(0x0E080026, "CPU Power Phase Control", PhaseControlOptionNames, 0x237F),
    OptionList(0x0E08002A, "CPU Graphics Load-line Calibration", LlcOptionNames, 0x2383),
    OptionList(0x0E08002B, "CPU Graphics Current Capability", CurrentCapabilityOptionNames, 0x2384),
    Switch(0x0E070072, "CPU Graphics Switching Frequency", 0x2385),
    FixedFrequencyRow(0x0E010075, "Fixed CPU Graphics VRM Switching Frequency", 0x2386),
};
static_assert(CountOf(kVrmItems) == ItemGroupSizes[VrmGroup]);

constexpr size_t kItemCount = sizeof(kVrmItems) / sizeof(kVrmItems[0]);
static_assert(kItemCount == 16);
static_assert(kVrmItems[3].Id == 0x0E0600A0, "the group's header is its fourth item");
static_assert(kVrmItems[kVrmCmosFlagSlot - VrmSlots].Id == 0x0E0600A1);

// Class rows compared by name: a compile-time comparison of class pointers is
// beyond GCC's sanitizer build.
constexpr bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Each item of a class finds its setting in that class's register map, each
// setting serves exactly one item, and a setting with codes has exactly as
// many as its item has values, so every index the descriptor offers has a
// code and no Set can read past a table.
template <size_t N>
constexpr bool RowsServeTheirItems(const VrmRegisterRow (&rows)[N], const ItemClass* cls) {
  size_t served = 0;
  for (const ItemRow& item : kVrmItems) {
    if (!SameText(item.Class->Name, cls->Name)) continue;
    const size_t i = VrmRowIndex(rows, item.Id);
    if (i == N) return false;
    if (rows[i].Write == VrmWrite::Codes && rows[i].Count != item.Count) return false;
    ++served;
  }
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < i; ++j)
      if (rows[i].Id == rows[j].Id) return false;
  return served == N;
}
static_assert(RowsServeTheirItems(kVrmOptionRows, Option));
static_assert(RowsServeTheirItems(kVrmFixedFrequencyRows, FixedFrequency));
static_assert(kSpreadSpectrumOffIndex < sizeof(VrmFrequencyCodes) / sizeof(VrmFrequencyCodes[0]));

}  // namespace

const ItemGroup kVrmGroup = GroupOf<kVrmItems, VrmSlots>;

InitStep InitVrmItems() { return ItemStep<kVrmItems, VrmSlots>(); }
