// DriverEntry: keep the firmware tables, refuse to build a second instance,
// build the catalogue, then publish BoardItemProtocol on a new handle, so no
// caller can meet a half-built catalogue.
#include "core/entry.h"

#include "core/chains.h"
#include "core/firmware.h"
#include "core/protocol.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit EFI_HANDLE gImageHandle = nullptr;
TORVANE_MODULE_STATE constinit EFI_SYSTEM_TABLE* gST = nullptr;
TORVANE_MODULE_STATE constinit EFI_BOOT_SERVICES* gBS = nullptr;
TORVANE_MODULE_STATE constinit EFI_RUNTIME_SERVICES* gRT = nullptr;

extern "C" __attribute__((visibility("default"))) EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE imageHandle,
                                                                                EFI_SYSTEM_TABLE* systemTable) {
  gImageHandle = imageHandle;
  gST = systemTable;
  gBS = systemTable->BootServices;
  gRT = systemTable->RuntimeServices;

  void* installed = nullptr;
  if (gBS->LocateProtocol(&ProtocolGuid, nullptr, &installed) == EFI_SUCCESS) return EFI_SUCCESS;

  RunInitChains();

  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &ProtocolGuid, EFI_NATIVE_INTERFACE, &ProtocolInterfaceTable);
}
