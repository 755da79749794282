// What the two firmware applications (the boot test and the measurement
// application) do alike before their own work: read an image file from the
// volume they were booted from, and create one of the platform's setup
// variables as the board's setup firmware would.
#pragma once

#include <stdint.h>

#include "efi/bare_board.h"
#include "uefi/uefi.h"

struct FileData {
  void* Bytes = nullptr;
  uint64_t Size = 0;
};

// A whole file of the volume `image` was booted from, in pool memory. A file
// that fills the buffer counts as too large (EFI_BUFFER_TOO_SMALL).
EFI_STATUS ReadBootVolumeFile(EFI_BOOT_SERVICES* boot, EFI_HANDLE image, const CHAR16* path, FileData& file);

// The variable, zero-filled, non-volatile and reachable at boot and run time.
EFI_STATUS CreatePlatformVariable(EFI_BOOT_SERVICES* boot, EFI_RUNTIME_SERVICES* runtime,
                                  const bare_board::PlatformVariable& variable);
