// The UEFI types the firmware applications need beyond uefi/uefi.h, written
// from the UEFI Specification (2.10): the loaded-image protocol (to find the
// device it was booted from), the simple file system protocol on that device
// and the file protocol that reads a file from it, and the prototype of
// ConnectController, whose boot-services slot uefi/uefi.h leaves untyped.
// Slots the application does not call keep their place as untyped function
// pointers.
#pragma once

#include "uefi/uefi.h"

// 5b1b31a1-9562-11d2-8e3f-00a0c969723b
inline constexpr EFI_GUID LoadedImageProtocolGuid = {
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
// 964e5b22-6459-11d2-8e39-00a0c969723b
inline constexpr EFI_GUID SimpleFileSystemProtocolGuid = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

struct EFI_LOADED_IMAGE_PROTOCOL {
  uint32_t Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  void* FilePath;
  void* Reserved;
  uint32_t LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  uint64_t ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_UNUSED_SERVICE Unload;
};
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 0x18);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 0x40);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 0x60);

inline constexpr uint64_t EFI_FILE_MODE_READ = 0x0000000000000001ull;

struct EFI_FILE_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS(EFIAPI* Open)(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle, const CHAR16* FileName,
                           uint64_t OpenMode, uint64_t Attributes);
  EFI_STATUS(EFIAPI* Close)(EFI_FILE_PROTOCOL* This);
  EFI_UNUSED_SERVICE Delete;
  EFI_STATUS(EFIAPI* Read)(EFI_FILE_PROTOCOL* This, uint64_t* BufferSize, void* Buffer);
  EFI_UNUSED_SERVICE Write;
  EFI_UNUSED_SERVICE GetPosition;
  EFI_UNUSED_SERVICE SetPosition;
  EFI_UNUSED_SERVICE GetInfo;
  EFI_UNUSED_SERVICE SetInfo;
  EFI_UNUSED_SERVICE Flush;
};
static_assert(offsetof(EFI_FILE_PROTOCOL, Read) == 0x20);
static_assert(sizeof(EFI_FILE_PROTOCOL) == 0x58);

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS(EFIAPI* OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root);
};

using EFI_CONNECT_CONTROLLER = EFI_STATUS(EFIAPI*)(EFI_HANDLE ControllerHandle, EFI_HANDLE* DriverImageHandle,
                                                   void* RemainingDevicePath, BOOLEAN Recursive);
