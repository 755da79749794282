// The voltage-regulator register map: the code tables, and for each setting
// what its Set writes, what its Get reads back and which bits its notice
// carries. The items' rows are checked against it at compile time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"
#include "core/slots.h"
#include "hw/ec_map.h"

// The code bytes of one option index: one per register of its setting.
inline constexpr uint8_t MaxVrmRegisters = 4;
struct VrmCode {
  uint8_t Bytes[MaxVrmRegisters];
};

// Option index to code. The graphics tables are tables of their own, although
// they hold the same bytes as their processor-core twins.
inline constexpr VrmCode LlcCodes[] = {{0xDD}, {0xCC}, {0xAA}, {0x88}, {0x66}, {0x44}, {0x22}};
inline constexpr VrmCode GraphicsLlcCodes[] = {{0xDD}, {0xCC}, {0xAA}, {0x88}, {0x66}, {0x44}, {0x22}};
inline constexpr VrmCode CurrentCapabilityCodes[] = {{0x08}, {0x09}, {0x0A}, {0x0B}, {0x0C}};
inline constexpr VrmCode GraphicsCurrentCapabilityCodes[] = {{0x08}, {0x09}, {0x0A}, {0x0B}, {0x0C}};
inline constexpr VrmCode VrmFrequencyCodes[] = {{0x22}, {0x33}, {0x44}, {0x55}, {0x66}, {0x77}};
inline constexpr VrmCode GraphicsVrmFrequencyCodes[] = {{0x22}, {0x33}, {0x44}, {0x55}, {0x66}, {0x77}};
inline constexpr VrmCode PowerDutyCodes[] = {{0x45, 0x44}, {0x44, 0x44}};  // EcVrmPowerDuty0, EcVrmPowerDuty1
inline constexpr VrmCode PhaseControlCodes[] = {  // EcVrmPhaseControl0 to EcVrmPhaseControl3
    {0x00, 0x00, 0x00, 0x00},
    {0x33, 0x33, 0x19, 0xE0},
    {0x33, 0x33, 0x19, 0x00},
};

// Spread spectrum on takes the frequency register to this byte; off sets the
// frequency code of index 1.
inline constexpr uint8_t SpreadSpectrumOn = 0xFF;
inline constexpr uint8_t SpreadSpectrumOffIndex = 1;

// EcVrmPowerDutyMode takes this before the power-duty codes.
inline constexpr uint8_t PowerDutyModeCode = 0x04;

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
  uint8_t Registers[MaxVrmRegisters] = {};
  const VrmCode* Codes = nullptr;
  uint8_t Count = 0;  // entries of Codes
  uint8_t First = 0;  // the notice's mask bytes
  uint8_t Second = 0;
};

enum class ReadBack : bool { No, Yes };

template <size_t W, size_t N>
constexpr VrmRegisterRow CodeRow(ItemId id, const uint8_t (&registers)[W], const VrmCode (&codes)[N],
                                 ReadBack readBack, uint8_t first, uint8_t second) {
  static_assert(W <= MaxVrmRegisters && N <= 0xFF);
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
inline constexpr VrmRegisterRow VrmOptionRows[] = {
    CodeRow(0x0E080020, {EcVrmLoadLine}, LlcCodes, ReadBack::Yes, VrmChangedCpuLoadLine, 0),
    CodeRow(0x0E080021, {EcVrmCurrentCapability}, CurrentCapabilityCodes, ReadBack::Yes,
            VrmChangedCpuCurrentCapability, 0),
    {.Id = 0x0E070022, .Write = VrmWrite::ManualFrequency},
    {.Id = 0x0E070023, .Write = VrmWrite::SpreadSpectrum, .First = VrmChangedCpuFrequency},
    WithLead(CodeRow(0x0E080024, {EcVrmPowerDuty0, EcVrmPowerDuty1}, PowerDutyCodes, ReadBack::No, 0,
                     VrmChangedPowerDuty),
             EcVrmPowerDutyMode, PowerDutyModeCode),
    CodeRow(0x0E080026, {EcVrmPhaseControl0, EcVrmPhaseControl1, EcVrmPhaseControl2, EcVrmPhaseControl3},
            PhaseControlCodes, ReadBack::Yes, 0, VrmChangedPhaseControl),
    CodeRow(0x0E08002A, {EcVrmGraphicsLoadLine}, GraphicsLlcCodes, ReadBack::Yes, VrmChangedGraphicsLoadLine, 0),
    CodeRow(0x0E08002B, {EcVrmGraphicsCurrentCapability}, GraphicsCurrentCapabilityCodes, ReadBack::Yes,
            VrmChangedGraphicsCurrentCapability, 0),
    {.Id = 0x0E070072, .Write = VrmWrite::Nothing},
};

// The settings of VrmFixedFrequencyItem.
inline constexpr VrmRegisterRow VrmFixedFrequencyRows[] = {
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

// The VrmCmosFlag item, fifth in the chain.
inline constexpr SlotIndex SlotVrmCmosFlag = VrmSlots + 4;
