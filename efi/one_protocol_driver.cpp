// A driver that only installs one protocol of its own on a new handle, built
// exactly as the real image is. The fair baseline for the driver's StartImage:
// the firmware's work for a new handle is in both, the catalogue only in one.
#include "uefi/uefi.h"

namespace {

// 8a0f5d3c-2e71-4b96-9c4d-61f0a7b3e528, a protocol no other image knows.
constexpr EFI_GUID kOneProtocolGuid = {0x8a0f5d3c, 0x2e71, 0x4b96, {0x9c, 0x4d, 0x61, 0xf0, 0xa7, 0xb3, 0xe5, 0x28}};

struct OneProtocol {
  uint64_t Revision;
};

constinit OneProtocol gInterface = {1};

}  // namespace

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE, EFI_SYSTEM_TABLE* systemTable) {
  EFI_HANDLE handle = nullptr;
  return systemTable->BootServices->InstallProtocolInterface(&handle, &kOneProtocolGuid, EFI_NATIVE_INTERFACE,
                                                             &gInterface);
}
