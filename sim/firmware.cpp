/*
 * Simulates the UEFI services a driver calls. The constructor fills the service tables with stubs
 * that report a forbidden call, then puts forwarding functions in the supported slots. Those
 * functions receive no object, so a global pointer leads them to the current Firmware instance,
 * which does the work and records the call with its status in the trace. Variables live in a store
 * of their own, which applies the access rules, injects planned failures and logs write attempts,
 * refused ones included.
 */
#include "sim/firmware.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sim {

namespace {

// Set by the constructor and by MakeCurrent. The forwarding functions below need it non-null, so a
// supported service may be called only while an instance is current.
Firmware* gCurrent = nullptr;
// Shared by all instances and not reset when one is destroyed. While it is empty, unexpected calls
// are printed to stderr.
std::function<void(const std::string&)> gUnexpectedHandler;

// The position of a name is its slot number in the table, counted from 0 behind the header:
// AllocatePool is slot 5. A name out of place would make a stub report the wrong service.
constexpr const char* kBootServiceNames[] = {
    "RaiseTPL", "RestoreTPL", "AllocatePages", "FreePages", "GetMemoryMap", "AllocatePool", "FreePool",
    "CreateEvent", "SetTimer", "WaitForEvent", "SignalEvent", "CloseEvent", "CheckEvent",
    "InstallProtocolInterface", "ReinstallProtocolInterface", "UninstallProtocolInterface", "HandleProtocol",
    "Reserved", "RegisterProtocolNotify", "LocateHandle", "LocateDevicePath", "InstallConfigurationTable",
    "LoadImage", "StartImage", "Exit", "UnloadImage", "ExitBootServices", "GetNextMonotonicCount", "Stall",
    "SetWatchdogTimer", "ConnectController", "DisconnectController", "OpenProtocol", "CloseProtocol",
    "OpenProtocolInformation", "ProtocolsPerHandle", "LocateHandleBuffer", "LocateProtocol",
    "InstallMultipleProtocolInterfaces", "UninstallMultipleProtocolInterfaces", "CalculateCrc32", "CopyMem",
    "SetMem", "CreateEventEx"};
constexpr const char* kRuntimeServiceNames[] = {
    "GetTime", "SetTime", "GetWakeupTime", "SetWakeupTime", "SetVirtualAddressMap", "ConvertPointer",
    "GetVariable", "GetNextVariableName", "SetVariable", "GetNextHighMonotonicCount", "ResetSystem",
    "UpdateCapsule", "QueryCapsuleCapabilities", "QueryVariableInfo"};

constexpr size_t kBootSlots = (sizeof(EFI_BOOT_SERVICES) - sizeof(EFI_TABLE_HEADER)) / sizeof(void*);
constexpr size_t kRuntimeSlots = (sizeof(EFI_RUNTIME_SERVICES) - sizeof(EFI_TABLE_HEADER)) / sizeof(void*);
// The asserts stop the build when a name list and its table differ in length. They compare counts
// only, so the order has to be kept by hand.
static_assert(std::size(kBootServiceNames) == kBootSlots);
static_assert(std::size(kRuntimeServiceNames) == kRuntimeSlots);

// Each slot gets its own instantiation, because nothing in the call itself tells a shared stub
// which service was meant.
template <bool Boot, size_t Slot>
EFI_STATUS EFIAPI Unexpected() {
  const char* name = Boot ? kBootServiceNames[Slot] : kRuntimeServiceNames[Slot];
  if (gCurrent) gCurrent->ReportUnexpected(std::string(Boot ? "BootServices->" : "RuntimeServices->") + name);
  return EFI_UNSUPPORTED;
}

// Expands to the stub addresses in slot order and copies them behind the header as raw bytes,
// which relies on each slot being the size of a pointer.
template <bool Boot, size_t... Slots>
void FillWithStubs(void* table, std::index_sequence<Slots...>) {
  EFI_UNUSED_SERVICE stubs[] = {&Unexpected<Boot, Slots>...};
  std::memcpy(static_cast<uint8_t*>(table) + sizeof(EFI_TABLE_HEADER), stubs, sizeof(stubs));
}

EFI_STATUS EFIAPI SvcAllocatePool(EFI_MEMORY_TYPE type, uint64_t size, void** buffer) {
  return Firmware::Current()->AllocatePool(type, size, buffer);
}
EFI_STATUS EFIAPI SvcFreePool(void* buffer) { return Firmware::Current()->FreePool(buffer); }
EFI_STATUS EFIAPI SvcInstallProtocolInterface(EFI_HANDLE* handle, const EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                              void* interface) {
  return Firmware::Current()->InstallProtocolInterface(handle, guid, type, interface);
}
EFI_STATUS EFIAPI SvcLocateProtocol(const EFI_GUID* guid, void* registration, void** interface) {
  return Firmware::Current()->LocateProtocol(guid, registration, interface);
}
EFI_STATUS EFIAPI SvcGetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t* attributes, uint64_t* size,
                                 void* data) {
  return Firmware::Current()->GetVariable(name, guid, attributes, size, data);
}
EFI_STATUS EFIAPI SvcSetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t attributes, uint64_t size,
                                 const void* data) {
  return Firmware::Current()->SetVariable(name, guid, attributes, size, data);
}

// Pool memory is filled with this byte, so a reader of bytes nobody wrote
// sees garbage rather than convenient zeros.
constexpr uint8_t kPoolFill = 0xAF;

}  // namespace

std::string GuidText(const EFI_GUID& g) {
  // The text takes 36 characters and a terminator.
  char text[40];
  std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// A null name gives an empty string, and each unit from 0x80 up becomes a question mark, so two
// different names can give the same text.
std::string NameText(const CHAR16* name) {
  std::string text;
  for (; name && *name; ++name) text += *name < 0x80 ? static_cast<char>(*name) : '?';
  return text;
}

// Widens char by char without decoding, so it suits ASCII input only.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string StatusText(EFI_STATUS status) {
  switch (status) {
    case EFI_SUCCESS: return "EFI_SUCCESS";
    case EFI_INVALID_PARAMETER: return "EFI_INVALID_PARAMETER";
    case EFI_UNSUPPORTED: return "EFI_UNSUPPORTED";
    case EFI_BUFFER_TOO_SMALL: return "EFI_BUFFER_TOO_SMALL";
    case EFI_DEVICE_ERROR: return "EFI_DEVICE_ERROR";
    case EFI_WRITE_PROTECTED: return "EFI_WRITE_PROTECTED";
    case EFI_OUT_OF_RESOURCES: return "EFI_OUT_OF_RESOURCES";
    case EFI_NOT_FOUND: return "EFI_NOT_FOUND";
    case EFI_ACCESS_DENIED: return "EFI_ACCESS_DENIED";
    case EFI_SECURITY_VIOLATION: return "EFI_SECURITY_VIOLATION";
    default: {
      char text[32];
      std::snprintf(text, sizeof(text), "status 0x%llx", static_cast<unsigned long long>(status));
      return text;
    }
  }
}

void SetUnexpectedCallHandler(std::function<void(const std::string&)> handler) {
  gUnexpectedHandler = std::move(handler);
}

// Orders by name, then by the raw bytes of the GUID. The order of GUIDs has no meaning of its own;
// the map only needs it to be consistent.
bool VariableKey::operator<(const VariableKey& other) const {
  if (Name != other.Name) return Name < other.Name;
  return std::memcmp(&Guid, &other.Guid, sizeof(EFI_GUID)) < 0;
}

// Creates or replaces a variable directly, past the checks, the injected failures and the write
// log of Set.
void VariableStore::Seed(const std::u16string& name, const EFI_GUID& guid, uint32_t attributes,
                         std::vector<uint8_t> data) {
  variables_[{name, guid}] = Variable{attributes, std::move(data)};
}

void VariableStore::Remove(const std::u16string& name, const EFI_GUID& guid) { variables_.erase({name, guid}); }

const Variable* VariableStore::Find(const std::u16string& name, const EFI_GUID& guid) const {
  auto it = variables_.find({name, guid});
  return it == variables_.end() ? nullptr : &it->second;
}

// Uses up planned failures from the front: an entry gives its status until its count runs out,
// then it is dropped. Counts of 2 and 1 fail the next three calls, two with the first status and
// one with the second.
bool VariableStore::TakeFailure(std::vector<Failure>& failures, EFI_STATUS& status) {
  if (failures.empty()) return false;
  status = failures.front().Status;
  if (--failures.front().Count <= 0) failures.erase(failures.begin());
  return true;
}

EFI_STATUS VariableStore::Get(const CHAR16* name, const EFI_GUID* guid, uint32_t* attributes, uint64_t* size,
                              void* data) {
  // Counted before the checks, so a call with bad arguments counts too. Such a call does not use
  // up an injected failure, which is taken only after the pointers pass.
  ++getCalls_;
  if (!name || !guid || !size) return EFI_INVALID_PARAMETER;
  EFI_STATUS injected;
  if (TakeFailure(getFailures_, injected)) return injected;
  const Variable* v = Find(name, *guid);
  if (!v) return EFI_NOT_FOUND;
  if (attributes) *attributes = v->Attributes;
  // The size is compared before the data pointer is checked, so a caller can ask for the length
  // with size 0 and no buffer: a 64-byte variable answers EFI_BUFFER_TOO_SMALL and sets the size
  // to 64. The attributes have been handed out by then.
  if (*size < v->Data.size()) {
    *size = v->Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!data && !v->Data.empty()) return EFI_INVALID_PARAMETER;
  if (!v->Data.empty()) std::memcpy(data, v->Data.data(), v->Data.size());
  *size = v->Data.size();
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::Set(const CHAR16* name, const EFI_GUID* guid, uint32_t attributes, uint64_t size,
                              const void* data) {
  // Each return below goes through this, so the log shows refused and injected attempts beside the
  // successful ones, with the data offered. A null name or GUID is logged as an empty one.
  auto record = [&](EFI_STATUS status) {
    VariableWrite w{name ? std::u16string(name) : std::u16string(), guid ? *guid : EFI_GUID{}, attributes, {},
                    status};
    if (data && size) w.Data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    writes_.push_back(std::move(w));
    return status;
  };
  if (!name || !*name || !guid) return record(EFI_INVALID_PARAMETER);
  if (size && !data) return record(EFI_INVALID_PARAMETER);
  EFI_STATUS injected;
  if (TakeFailure(setFailures_, injected)) return record(injected);
  constexpr uint32_t kAuthenticated =
      EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
  // Authenticated writes are refused before the delete test, so they cannot erase a variable
  // either.
  if (attributes & kAuthenticated) return record(EFI_UNSUPPORTED);
  // A delete is a write of size 0 or one with neither access attribute. It is settled before the
  // attributes are compared, so they need not match the stored ones.
  const bool erase = size == 0 || (attributes & (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)) == 0;
  auto it = variables_.find({name, *guid});
  if (erase) {
    if (it == variables_.end()) return record(EFI_NOT_FOUND);
    variables_.erase(it);
    return record(EFI_SUCCESS);
  }
  // Runtime access requires boot-service access as well. Having neither was already handled as a
  // delete.
  if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) && !(attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS))
    return record(EFI_INVALID_PARAMETER);
  // A rewrite must repeat the stored attributes; otherwise it fails and the old data stays.
  // Changing them takes a delete and a new write.
  if (it != variables_.end() && it->second.Attributes != attributes) return record(EFI_INVALID_PARAMETER);
  const auto* bytes = static_cast<const uint8_t*>(data);
  variables_[{name, *guid}] = Variable{attributes, std::vector<uint8_t>(bytes, bytes + size)};
  return record(EFI_SUCCESS);
}

Firmware::Firmware(Trace& trace) : trace_(trace) {
  // The stubs overwrite every slot, so they must go in before the supported services are assigned.
  FillWithStubs<true>(&bootServices_, std::make_index_sequence<kBootSlots>());
  FillWithStubs<false>(&runtimeServices_, std::make_index_sequence<kRuntimeSlots>());
  bootServices_.Hdr = {EFI_BOOT_SERVICES_SIGNATURE, 0x0002000A, sizeof(EFI_BOOT_SERVICES), 0, 0};
  bootServices_.AllocatePool = SvcAllocatePool;
  bootServices_.FreePool = SvcFreePool;
  bootServices_.InstallProtocolInterface = SvcInstallProtocolInterface;
  bootServices_.LocateProtocol = SvcLocateProtocol;
  runtimeServices_.Hdr = {EFI_RUNTIME_SERVICES_SIGNATURE, 0x0002000A, sizeof(EFI_RUNTIME_SERVICES), 0, 0};
  runtimeServices_.GetVariable = SvcGetVariable;
  runtimeServices_.SetVariable = SvcSetVariable;
  systemTable_.Hdr = {EFI_SYSTEM_TABLE_SIGNATURE, 0x0002000A, sizeof(EFI_SYSTEM_TABLE), 0, 0};
  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;
  MakeCurrent();
}

Firmware::~Firmware() {
  // Frees the blocks the driver still holds, so pool pointers must not be used after the instance
  // is gone.
  for (auto& [buffer, size] : pool_) std::free(buffer);
  // A newer current instance is left in place. When the current one is destroyed, an older
  // instance takes over only after MakeCurrent.
  if (gCurrent == this) gCurrent = nullptr;
}

Firmware* Firmware::Current() { return gCurrent; }
void Firmware::MakeCurrent() { gCurrent = this; }

// The handle is the address of a separately allocated cell, so it stays valid when the vector
// grows. The number in the cell is the count of handles made before it.
EFI_HANDLE Firmware::NewImageHandle() {
  handles_.push_back(std::make_unique<uint64_t>(handles_.size()));
  return handles_.back().get();
}

// The list and the trace are updated before the handler runs, so both hold the call even if the
// handler does not return normally.
void Firmware::ReportUnexpected(const std::string& service) {
  unexpected_.push_back(service);
  Record(service + " (unexpected)");
  if (gUnexpectedHandler)
    gUnexpectedHandler("driver called " + service);
  else
    std::fprintf(stderr, "simulated firmware: driver called %s, which it must not use\n", service.c_str());
}

void Firmware::Record(const std::string& call) { trace_.Record({AccessKind::Firmware, 0, 0, 0, call}); }

size_t Firmware::CountInstances(const EFI_GUID& guid) const {
  size_t n = 0;
  for (const Installed& p : protocols_) n += GuidEqual(p.Guid, guid);
  return n;
}

// With several instances of a GUID the first installed wins. Null can mean either no instance or
// one installed with a null interface.
void* Firmware::FindInterface(const EFI_GUID& guid) const {
  for (const Installed& p : protocols_)
    if (GuidEqual(p.Guid, guid)) return p.Interface;
  return nullptr;
}

EFI_STATUS Firmware::AllocatePool(EFI_MEMORY_TYPE type, uint64_t size, void** buffer) {
  EFI_STATUS status = EFI_SUCCESS;
  // Bad arguments are rejected first, so they do not use up one of the planned allocation
  // failures.
  if (!buffer || type >= EfiMaxMemoryType || type == EfiPersistentMemory) {
    status = EFI_INVALID_PARAMETER;
  } else if (failAllocations_ > 0) {
    --failAllocations_;
    status = EFI_OUT_OF_RESOURCES;
  } else {
    // malloc(0) may return null, which would look like exhausted memory, so an empty request gets
    // one byte while the records keep size 0.
    void* p = std::malloc(size ? size : 1);
    if (!p) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      std::memset(p, kPoolFill, size);
      pool_[p] = size;
      ++poolAllocations_;
      largestPool_ = std::max(largestPool_, size);
      *buffer = p;
    }
  }
  Record("AllocatePool(type " + std::to_string(type) + ", " + std::to_string(size) + ") -> " + StatusText(status));
  return status;
}

EFI_STATUS Firmware::FreePool(void* buffer) {
  // Only addresses listed in the pool reach free. Any other, null included, returns
  // EFI_INVALID_PARAMETER and is not counted as a free.
  auto it = pool_.find(buffer);
  EFI_STATUS status = EFI_INVALID_PARAMETER;
  if (it != pool_.end()) {
    std::free(buffer);
    pool_.erase(it);
    ++poolFrees_;
    status = EFI_SUCCESS;
  }
  Record("FreePool -> " + StatusText(status));
  return status;
}

EFI_STATUS Firmware::InstallProtocolInterface(EFI_HANDLE* handle, const EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                              void* interface) {
  EFI_STATUS status = EFI_SUCCESS;
  if (!handle || !guid || type != EFI_NATIVE_INTERFACE) {
    status = EFI_INVALID_PARAMETER;
  } else {
    // One handle may carry several protocols, but not the same GUID twice. A null handle asks for
    // a new one, which is written back to the caller.
    if (*handle) {
      for (const Installed& p : protocols_)
        if (p.Handle == *handle && GuidEqual(p.Guid, *guid)) status = EFI_INVALID_PARAMETER;
    } else {
      *handle = NewImageHandle();
    }
    if (status == EFI_SUCCESS) protocols_.push_back({*handle, *guid, interface});
  }
  Record("InstallProtocolInterface(" + (guid ? GuidText(*guid) : "null") + ") -> " + StatusText(status));
  return status;
}

EFI_STATUS Firmware::LocateProtocol(const EFI_GUID* guid, void*, void** interface) {
  EFI_STATUS status = EFI_NOT_FOUND;
  if (!guid || !interface) {
    // The count settles the case where FindInterface returns null: an instance installed with a
    // null interface still succeeds, while a missing one gives EFI_NOT_FOUND.
    status = EFI_INVALID_PARAMETER;
  } else if (void* found = FindInterface(*guid); found || CountInstances(*guid)) {
    *interface = found;
    status = EFI_SUCCESS;
  } else {
    *interface = nullptr;
  }
  Record("LocateProtocol(" + (guid ? GuidText(*guid) : "null") + ") -> " + StatusText(status));
  return status;
}

EFI_STATUS Firmware::GetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t* attributes, uint64_t* size,
                                 void* data) {
  // The store overwrites the size, so the caller's value is saved for the trace first.
  const uint64_t asked = size ? *size : 0;
  const EFI_STATUS status = variables_.Get(name, guid, attributes, size, data);
  // The resulting size is read only after the two statuses that prove the size pointer is not
  // null.
  Record("GetVariable(" + NameText(name) + ", size " + std::to_string(asked) + ") -> " + StatusText(status) +
         (status == EFI_SUCCESS || status == EFI_BUFFER_TOO_SMALL ? ", size " + std::to_string(*size) : ""));
  return status;
}

EFI_STATUS Firmware::SetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t attributes, uint64_t size,
                                 const void* data) {
  const EFI_STATUS status = variables_.Set(name, guid, attributes, size, data);
  // The trace line carries no data bytes; the store's write log holds them.
  Record("SetVariable(" + NameText(name) + ", attributes " + std::to_string(attributes) + ", size " +
         std::to_string(size) + ") -> " + StatusText(status));
  return status;
}

}  // namespace sim
