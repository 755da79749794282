// The constant arguments a catalogue row hands to its item's constructor.
#pragma once

#include <stdint.h>

#include "uefi/uefi.h"

// A UEFI variable that items keep a field of.
struct VariableRef {
  const EFI_GUID* Guid;
  const CHAR16* Name;
};

// Class arguments of one row; each class reads only the fields it uses.
struct ItemArgs {
  const VariableRef* Variable = nullptr;  // variable-backed classes
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint8_t CmosIndex = 0;  // CMOS-backed classes
  uint8_t CmosMask = 0;
  uint8_t CmosShift = 0;
  uint32_t Value = 0;  // FixedValueItem's value
  const void* Extra = nullptr;  // a class's own constant record

  // Field by field, so a field added later is compared without a word here.
  constexpr bool operator==(const ItemArgs&) const = default;
};
