// The boot volume's files and the setup variables, for both applications.
#include "efi/app_support.h"

#include "core/mem.h"
#include "efi/uefi_file.h"

namespace {

// Room for a whole image file.
constexpr uint64_t kImageBufferSize = 0x100000;

// The same set VariableItem::WriteStore tries first; SetVariable refuses to rewrite an existing
// variable under different attributes.
constexpr uint32_t kVariableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

}  // namespace

EFI_STATUS ReadBootVolumeFile(EFI_BOOT_SERVICES* boot, EFI_HANDLE image, const CHAR16* path, FileData& file) {
  void* interface = nullptr;
  EFI_STATUS status = boot->HandleProtocol(image, &LoadedImageProtocolGuid, &interface);
  if (EFI_ERROR(status)) return status;
  // Taken out now because the next HandleProtocol call reuses the interface pointer.
  const EFI_HANDLE device = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(interface)->DeviceHandle;
  status = boot->HandleProtocol(device, &SimpleFileSystemProtocolGuid, &interface);
  if (EFI_ERROR(status)) return status;
  auto* volume = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(interface);

  EFI_FILE_PROTOCOL* root = nullptr;
  status = volume->OpenVolume(volume, &root);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL* handle = nullptr;
  status = root->Open(root, &handle, path, EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(status)) {
    // On success the buffer passes to the caller, which releases it with FreePool.
    status = boot->AllocatePool(EfiBootServicesData, kImageBufferSize, &file.Bytes);
    if (!EFI_ERROR(status)) {
      // Read takes the capacity in Size and replaces it with the number of bytes read.
      file.Size = kImageBufferSize;
      status = handle->Read(handle, &file.Size, file.Bytes);
      // A full buffer may mean a truncated file, so 0xFFFFF bytes is the largest size accepted.
      if (!EFI_ERROR(status) && file.Size == kImageBufferSize) status = EFI_BUFFER_TOO_SMALL;
    }
    handle->Close(handle);
  }
  root->Close(root);
  return status;
}

EFI_STATUS CreatePlatformVariable(EFI_BOOT_SERVICES* boot, EFI_RUNTIME_SERVICES* runtime,
                                  const bare_board::PlatformVariable& variable) {
  void* zeros = nullptr;
  EFI_STATUS status = boot->AllocatePool(EfiBootServicesData, variable.Size, &zeros);
  if (EFI_ERROR(status)) return status;
  // AllocatePool leaves old contents in the memory, which would otherwise become setting values.
  MemFill(zeros, 0, variable.Size);
  status = runtime->SetVariable(variable.Name, &variable.Guid, kVariableAttributes, variable.Size, zeros);
  // SetVariable keeps its own copy, so the buffer goes whether or not the call succeeded.
  boot->FreePool(zeros);
  return status;
}
