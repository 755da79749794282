// A driver that does nothing, built exactly as the real image is: the boot
// test starts it to learn what StartImage itself costs.
#include "uefi/uefi.h"

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }
