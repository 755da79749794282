// The two StoredItem back-ends: a 1-, 2- or 4-byte little-endian field of a
// UEFI variable that other firmware owns, and a group of bits of a CMOS byte.
#pragma once

#include "core/catalogue.h"

extern const EFI_GUID SetupVariableGuid;
extern const EFI_GUID CpuSetupGuid;
extern const EFI_GUID PchSetupGuid;
extern const EFI_GUID SaSetupGuid;
extern const EFI_GUID OcSettingsVariableGuid;

// The platform's setup variables, by name and vendor.
extern const VariableRef SetupVariable;         // "Setup"
extern const VariableRef SetupLedDataVariable;  // "SetupLedData"
extern const VariableRef VortaVariable;         // "Vorta"
extern const VariableRef ExtFanCardVariable;    // "EXTFanCard"
extern const VariableRef CpuSetupVariable;      // "CpuSetup"
extern const VariableRef PchSetupVariable;      // "PchSetup"
extern const VariableRef SaSetupVariable;       // "SaSetup"
extern const VariableRef OcSettingsVariable;    // "VARSTORE_VXTQ_SETTINGS_NAME"

inline constexpr uint64_t VariableBufferSize = 0x10000;

class VariableItem : public StoredItem {
 public:
  VariableItem(const ItemDescriptor& descriptor, const ItemArgs& args)
      : StoredItem(descriptor),
        VendorGuid(args.Variable->Guid),
        VariableName(args.Variable->Name),
        Offset(args.Offset),
        Size(args.Size) {}
  bool ReadStore(uint32_t& value) override;
  bool WriteStore(uint32_t value) override;

  const EFI_GUID* VendorGuid;
  const CHAR16* VariableName;
  uint32_t Offset;
  uint32_t Size;
};

class RatioVariableItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Set(ItemRequest& request) override;  // SetReportOk
};

class CmosItem : public StoredItem {
 public:
  CmosItem(const ItemDescriptor& descriptor, const ItemArgs& args)
      : StoredItem(descriptor), Index(args.CmosIndex), Mask(args.CmosMask), Shift(args.CmosShift) {}
  bool ReadStore(uint32_t& value) override;
  bool WriteStore(uint32_t value) override;

  uint8_t Index;
  uint8_t Mask;
  uint8_t Shift;
};

// Row arguments, so a catalogue line reads like its store.
constexpr ItemArgs InVariable(const VariableRef& variable, uint32_t offset, uint32_t size) {
  ItemArgs args;
  args.Variable = &variable;
  args.Offset = offset;
  args.Size = size;
  return args;
}

// A field of the overclocking settings variable, which two groups' rows share.
constexpr ItemArgs InOcSettings(uint32_t offset, uint32_t size) { return InVariable(OcSettingsVariable, offset, size); }

constexpr ItemArgs InCmos(uint8_t index, uint8_t mask, uint8_t shift) {
  ItemArgs args;
  args.CmosIndex = index;
  args.CmosMask = mask;
  args.CmosShift = shift;
  return args;
}
