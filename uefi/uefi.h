// Minimal UEFI types for this driver and its host simulator, written from the
// UEFI Specification (2.10): status codes, GUIDs, the system table and the two
// service tables with every slot in its published order. Only the services the
// driver and its firmware test application call carry full prototypes; every
// other slot keeps its place as an untyped function pointer.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Describes, for a 64-bit x86 UEFI image, the memory layout of the tables that firmware hands
// over, so that plain member access finds the right function pointer. Control starts at an
// EFI_IMAGE_ENTRY_POINT, which receives an EFI_SYSTEM_TABLE; its BootServices and RuntimeServices
// pointers lead to the two tables of services. Calls take EFI_GUID values to name protocols and
// variable vendors, and most report back an EFI_STATUS that EFI_ERROR classifies. Every function
// pointer type here carries EFIAPI, because firmware uses the Microsoft x64 calling convention,
// and a function stored in a slot must carry it too. The static_asserts stop the build when a
// layout drifts.
#define EFIAPI __attribute__((ms_abi))

using EFI_STATUS = uint64_t;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_TPL = uint64_t;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using CHAR16 = char16_t;
using BOOLEAN = uint8_t;

// The top bit of the 64-bit status marks an error and the low bits hold its number, so
// EfiError(14) gives 0x800000000000000E.
inline constexpr EFI_STATUS kEfiErrorBit = 0x8000000000000000ull;
constexpr EFI_STATUS EfiError(uint64_t code) { return kEfiErrorBit | code; }
// Tests only the top bit, so a nonzero status without it, which is how UEFI reports a warning,
// does not count as an error. Comparing with EFI_SUCCESS instead would treat warnings as failures.
constexpr bool EFI_ERROR(EFI_STATUS status) { return (status & kEfiErrorBit) != 0; }

// The numbers below are fixed by the specification and have gaps, such as 9 to 14, because only
// some codes are listed. A new code needs its published number, not the next free one.
inline constexpr EFI_STATUS EFI_SUCCESS = 0;
inline constexpr EFI_STATUS EFI_LOAD_ERROR = EfiError(1);
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = EfiError(2);
inline constexpr EFI_STATUS EFI_UNSUPPORTED = EfiError(3);
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EfiError(4);
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EfiError(5);
inline constexpr EFI_STATUS EFI_NOT_READY = EfiError(6);
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = EfiError(7);
inline constexpr EFI_STATUS EFI_WRITE_PROTECTED = EfiError(8);
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EfiError(9);
inline constexpr EFI_STATUS EFI_NOT_FOUND = EfiError(14);
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = EfiError(15);
inline constexpr EFI_STATUS EFI_TIMEOUT = EfiError(18);
inline constexpr EFI_STATUS EFI_ALREADY_STARTED = EfiError(20);
inline constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EfiError(26);

// The first three fields are integers in native byte order and Data4 is plain bytes, so on
// little-endian x86 a GUID's first eight bytes in memory do not follow its printed order.
struct EFI_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// 4 + 2 + 2 + 8 bytes, with no padding.
static_assert(sizeof(EFI_GUID) == 16);

// Compares field by field, which keeps it usable in constant expressions, where memcmp is not.
// Both arguments are references, so a GUID pointer must be non-null before it is dereferenced for
// this call.
constexpr bool GuidEqual(const EFI_GUID& a, const EFI_GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// Values come from position, counting from 0: EfiLoaderData is 2 and EfiConventionalMemory is 7.
// Inserting or reordering a name would silently change the number passed to AllocatePool. The
// fixed uint32_t base sets the argument's width.
enum EFI_MEMORY_TYPE : uint32_t {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  // Not a memory type but the end of the list, 16 here; it moves up if a type is added before it.
  EfiMaxMemoryType
};

enum EFI_INTERFACE_TYPE : uint32_t { EFI_NATIVE_INTERFACE = 0 };

enum EFI_LOCATE_SEARCH_TYPE : uint32_t { AllHandles = 0, ByRegisterNotify = 1, ByProtocol = 2 };

// Each attribute is a single bit, to be combined with OR: non-volatile, boot service and runtime
// access together make 0x07.
inline constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 0x00000001;
inline constexpr uint32_t EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
inline constexpr uint32_t EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;
inline constexpr uint32_t EFI_VARIABLE_HARDWARE_ERROR_RECORD = 0x00000008;
inline constexpr uint32_t EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS = 0x00000010;
inline constexpr uint32_t EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x00000020;
inline constexpr uint32_t EFI_VARIABLE_APPEND_WRITE = 0x00000040;

// Opens all three tables, so their first own field starts at offset 0x18.
struct EFI_TABLE_HEADER {
  uint64_t Signature;
  uint32_t Revision;
  uint32_t HeaderSize;
  uint32_t CRC32;
  uint32_t Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// Written as integers whose lowest byte comes first in memory on little-endian x86, so the bytes
// there read as the quoted text.
inline constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249ull;   // "IBI SYST"
inline constexpr uint64_t EFI_BOOT_SERVICES_SIGNATURE = 0x56524553544f4f42ull;  // "BOOTSERV"
inline constexpr uint64_t EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544e5552ull;  // "RUNTSERV"

// A slot whose service neither the driver nor its tests call with arguments.
using EFI_UNUSED_SERVICE = EFI_STATUS(EFIAPI*)();

using EFI_ALLOCATE_POOL = EFI_STATUS(EFIAPI*)(EFI_MEMORY_TYPE PoolType, uint64_t Size, void** Buffer);
using EFI_FREE_POOL = EFI_STATUS(EFIAPI*)(void* Buffer);
using EFI_INSTALL_PROTOCOL_INTERFACE = EFI_STATUS(EFIAPI*)(EFI_HANDLE* Handle, const EFI_GUID* Protocol,
                                                           EFI_INTERFACE_TYPE InterfaceType, void* Interface);
using EFI_HANDLE_PROTOCOL = EFI_STATUS(EFIAPI*)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface);
using EFI_LOCATE_HANDLE = EFI_STATUS(EFIAPI*)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                                              void* SearchKey, uint64_t* BufferSize, EFI_HANDLE* Buffer);
using EFI_IMAGE_LOAD = EFI_STATUS(EFIAPI*)(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle, void* DevicePath,
                                           void* SourceBuffer, uint64_t SourceSize, EFI_HANDLE* ImageHandle);
using EFI_IMAGE_START = EFI_STATUS(EFIAPI*)(EFI_HANDLE ImageHandle, uint64_t* ExitDataSize, CHAR16** ExitData);
using EFI_EXIT = EFI_STATUS(EFIAPI*)(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, uint64_t ExitDataSize,
                                     CHAR16* ExitData);
using EFI_STALL = EFI_STATUS(EFIAPI*)(uint64_t Microseconds);
using EFI_SET_WATCHDOG_TIMER = EFI_STATUS(EFIAPI*)(uint64_t Timeout, uint64_t WatchdogCode, uint64_t DataSize,
                                                   CHAR16* WatchdogData);
using EFI_OPEN_PROTOCOL = EFI_STATUS(EFIAPI*)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface,
                                              EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle,
                                              uint32_t Attributes);
using EFI_LOCATE_HANDLE_BUFFER = EFI_STATUS(EFIAPI*)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                                                     void* SearchKey, uint64_t* NoHandles, EFI_HANDLE** Buffer);
using EFI_LOCATE_PROTOCOL = EFI_STATUS(EFIAPI*)(const EFI_GUID* Protocol, void* Registration, void** Interface);

// After the 24-byte header come 44 pointer-sized slots, 24 + 44 * 8 = 0x178. Giving an unused slot
// a full prototype leaves the layout alone, but removing or adding one shifts every later service
// by 8 bytes.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  // Task priority
  EFI_UNUSED_SERVICE RaiseTPL;
  EFI_UNUSED_SERVICE RestoreTPL;
  // Memory
  EFI_UNUSED_SERVICE AllocatePages;
  EFI_UNUSED_SERVICE FreePages;
  EFI_UNUSED_SERVICE GetMemoryMap;
  EFI_ALLOCATE_POOL AllocatePool;
  EFI_FREE_POOL FreePool;
  // Events and timers
  EFI_UNUSED_SERVICE CreateEvent;
  EFI_UNUSED_SERVICE SetTimer;
  EFI_UNUSED_SERVICE WaitForEvent;
  EFI_UNUSED_SERVICE SignalEvent;
  EFI_UNUSED_SERVICE CloseEvent;
  EFI_UNUSED_SERVICE CheckEvent;
  // Protocol handlers
  EFI_INSTALL_PROTOCOL_INTERFACE InstallProtocolInterface;
  EFI_UNUSED_SERVICE ReinstallProtocolInterface;
  EFI_UNUSED_SERVICE UninstallProtocolInterface;
  EFI_HANDLE_PROTOCOL HandleProtocol;
  // A data pointer, not a service, but it must stay: without it LoadImage would land at 0xC0
  // instead of 0xC8.
  void* Reserved;
  EFI_UNUSED_SERVICE RegisterProtocolNotify;
  EFI_LOCATE_HANDLE LocateHandle;
  EFI_UNUSED_SERVICE LocateDevicePath;
  EFI_UNUSED_SERVICE InstallConfigurationTable;
  // Images
  EFI_IMAGE_LOAD LoadImage;
  EFI_IMAGE_START StartImage;
  EFI_EXIT Exit;
  EFI_UNUSED_SERVICE UnloadImage;
  // Once this succeeds, boot services may no longer be called, while the runtime services table
  // stays usable.
  EFI_UNUSED_SERVICE ExitBootServices;
  // Miscellaneous
  EFI_UNUSED_SERVICE GetNextMonotonicCount;
  EFI_STALL Stall;
  EFI_SET_WATCHDOG_TIMER SetWatchdogTimer;
  // Driver support
  EFI_UNUSED_SERVICE ConnectController;
  EFI_UNUSED_SERVICE DisconnectController;
  // Open and close protocol
  EFI_OPEN_PROTOCOL OpenProtocol;
  EFI_UNUSED_SERVICE CloseProtocol;
  EFI_UNUSED_SERVICE OpenProtocolInformation;
  // Library
  EFI_UNUSED_SERVICE ProtocolsPerHandle;
  // Firmware allocates the returned handle array, and the caller releases it with FreePool.
  // LocateHandle instead fills a buffer that the caller supplies and sizes.
  EFI_LOCATE_HANDLE_BUFFER LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL LocateProtocol;
  EFI_UNUSED_SERVICE InstallMultipleProtocolInterfaces;
  EFI_UNUSED_SERVICE UninstallMultipleProtocolInterfaces;
  // 32-bit CRC
  EFI_UNUSED_SERVICE CalculateCrc32;
  // Miscellaneous
  EFI_UNUSED_SERVICE CopyMem;
  EFI_UNUSED_SERVICE SetMem;
  EFI_UNUSED_SERVICE CreateEventEx;
};
// AllocatePool is the sixth slot, so 0x18 + 5 * 8 = 0x40. These checks catch a lost or extra slot;
// two neighbours swapped between checked names keep every offset, so order still has to be
// compared with the specification.
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 0x40);
static_assert(offsetof(EFI_BOOT_SERVICES, FreePool) == 0x48);
static_assert(offsetof(EFI_BOOT_SERVICES, InstallProtocolInterface) == 0x80);
static_assert(offsetof(EFI_BOOT_SERVICES, LoadImage) == 0xC8);
static_assert(offsetof(EFI_BOOT_SERVICES, StartImage) == 0xD0);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandleBuffer) == 0x138);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 0x140);
static_assert(sizeof(EFI_BOOT_SERVICES) == 0x178);

using EFI_GET_VARIABLE = EFI_STATUS(EFIAPI*)(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                             uint32_t* Attributes, uint64_t* DataSize, void* Data);
using EFI_SET_VARIABLE = EFI_STATUS(EFIAPI*)(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                             uint32_t Attributes, uint64_t DataSize, const void* Data);
using EFI_RESET_SYSTEM = void(EFIAPI*)(uint32_t ResetType, EFI_STATUS ResetStatus, uint64_t DataSize,
                                       void* ResetData);

// Same scheme as the boot table with 14 slots: 24 + 14 * 8 = 0x88.
struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  // Time
  EFI_UNUSED_SERVICE GetTime;
  EFI_UNUSED_SERVICE SetTime;
  EFI_UNUSED_SERVICE GetWakeupTime;
  EFI_UNUSED_SERVICE SetWakeupTime;
  // Virtual memory
  EFI_UNUSED_SERVICE SetVirtualAddressMap;
  EFI_UNUSED_SERVICE ConvertPointer;
  // Variables
  EFI_GET_VARIABLE GetVariable;
  EFI_UNUSED_SERVICE GetNextVariableName;
  // Data is const and Attributes is passed by value here, whereas GetVariable writes through its
  // Attributes, DataSize and Data pointers.
  EFI_SET_VARIABLE SetVariable;
  // Miscellaneous
  EFI_UNUSED_SERVICE GetNextHighMonotonicCount;
  EFI_RESET_SYSTEM ResetSystem;
  // Capsules
  EFI_UNUSED_SERVICE UpdateCapsule;
  EFI_UNUSED_SERVICE QueryCapsuleCapabilities;
  // Variable information
  EFI_UNUSED_SERVICE QueryVariableInfo;
};
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 0x48);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 0x58);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 0x68);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 0x88);

// Left incomplete, since the system table only needs pointers to it; calling through ConOut
// requires a full definition.
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

// One 24-byte array element, a GUID followed by the pointer it identifies; GuidEqual can pick out
// the wanted entry.
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16* FirmwareVendor;
  // Four bytes of padding follow this field, because the next handle needs 8-byte alignment and so
  // sits at 0x28, not 0x24.
  uint32_t FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  void* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  // Length of the ConfigurationTable array, counted in entries rather than bytes.
  uint64_t NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 0x40);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 0x58);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 0x60);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 0x78);

using EFI_IMAGE_ENTRY_POINT = EFI_STATUS(EFIAPI*)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
