// The built-in board of host runs: a desktop board with its setup variables
// present, a processor, and devices in plausible states.
#pragma once

#include "sim/board.h"

namespace sim {

// GUIDs of the platform's setup variables, as the board's firmware owns them.
extern const EFI_GUID kSetupVariableGuid;
extern const EFI_GUID kCpuSetupGuid;
extern const EFI_GUID kPchSetupGuid;
extern const EFI_GUID kSaSetupGuid;
extern const EFI_GUID kOcSettingsVariableGuid;

// Attributes the owning firmware creates its setup variables with.
inline constexpr uint32_t kSetupAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct SetupVariableInfo {
  const char* Name;
  const EFI_GUID* Guid;
  uint32_t Size;
};
// Every setup variable of the default board, with its size.
extern const SetupVariableInfo kSetupVariables[8];

void ConfigureDefaultBoard(Board& board);

}  // namespace sim
