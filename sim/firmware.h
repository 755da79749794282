// Simulated UEFI firmware: a system table whose boot and runtime services
// keep real state (protocol database, pool accounting, variable store) with
// the semantics of the UEFI Specification. Only the services the driver uses
// are live (LocateProtocol, InstallProtocolInterface, AllocatePool, FreePool,
// GetVariable, SetVariable); every other slot is a stub that reports its call
// as a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/trace.h"
#include "uefi/uefi.h"

namespace sim {

std::string GuidText(const EFI_GUID& guid);
std::string NameText(const CHAR16* name);
std::u16string Utf16(const std::string& ascii);
std::string StatusText(EFI_STATUS status);

// Called for every call of a slot that must not be used (default: print to
// standard error). Test mains route it to a test failure.
void SetUnexpectedCallHandler(std::function<void(const std::string&)> handler);

struct Variable {
  uint32_t Attributes = 0;
  std::vector<uint8_t> Data;
};

struct VariableKey {
  std::u16string Name;
  EFI_GUID Guid;
  bool operator<(const VariableKey& other) const;
};

struct VariableWrite {
  std::u16string Name;
  EFI_GUID Guid;
  uint32_t Attributes;
  std::vector<uint8_t> Data;
  EFI_STATUS Status;
};

class VariableStore {
 public:
  void Seed(const std::u16string& name, const EFI_GUID& guid, uint32_t attributes, std::vector<uint8_t> data);
  void Remove(const std::u16string& name, const EFI_GUID& guid);
  const Variable* Find(const std::u16string& name, const EFI_GUID& guid) const;
  const std::map<VariableKey, Variable>& All() const { return variables_; }

  // The next `count` calls of the service fail with `status` before touching
  // the store.
  void FailGet(EFI_STATUS status, int count = 1) { getFailures_.push_back({status, count}); }
  void FailSet(EFI_STATUS status, int count = 1) { setFailures_.push_back({status, count}); }

  const std::vector<VariableWrite>& Writes() const { return writes_; }
  uint64_t GetCalls() const { return getCalls_; }

  EFI_STATUS Get(const CHAR16* name, const EFI_GUID* guid, uint32_t* attributes, uint64_t* size, void* data);
  EFI_STATUS Set(const CHAR16* name, const EFI_GUID* guid, uint32_t attributes, uint64_t size, const void* data);

 private:
  struct Failure {
    EFI_STATUS Status;
    int Count;
  };
  static bool TakeFailure(std::vector<Failure>& failures, EFI_STATUS& status);

  std::map<VariableKey, Variable> variables_;
  std::vector<Failure> getFailures_, setFailures_;
  std::vector<VariableWrite> writes_;
  uint64_t getCalls_ = 0;
};

class Firmware {
 public:
  explicit Firmware(Trace& trace);
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  // The firmware that the services' entry points act on.
  static Firmware* Current();
  void MakeCurrent();

  EFI_SYSTEM_TABLE* SystemTable() { return &systemTable_; }
  EFI_HANDLE NewImageHandle();

  VariableStore& Variables() { return variables_; }

  // Protocol database.
  size_t CountInstances(const EFI_GUID& guid) const;
  void* FindInterface(const EFI_GUID& guid) const;

  // Pool accounting.
  size_t LivePoolAllocations() const { return pool_.size(); }
  uint64_t PoolAllocations() const { return poolAllocations_; }
  uint64_t PoolFrees() const { return poolFrees_; }
  uint64_t LargestPoolAllocation() const { return largestPool_; }
  void FailAllocations(int count = 1) { failAllocations_ = count; }

  const std::vector<std::string>& UnexpectedCalls() const { return unexpected_; }
  void ReportUnexpected(const std::string& service);

  // Service implementations, reached through the tables.
  EFI_STATUS AllocatePool(EFI_MEMORY_TYPE type, uint64_t size, void** buffer);
  EFI_STATUS FreePool(void* buffer);
  EFI_STATUS InstallProtocolInterface(EFI_HANDLE* handle, const EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                      void* interface);
  EFI_STATUS LocateProtocol(const EFI_GUID* guid, void* registration, void** interface);
  EFI_STATUS GetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t* attributes, uint64_t* size,
                         void* data);
  EFI_STATUS SetVariable(const CHAR16* name, const EFI_GUID* guid, uint32_t attributes, uint64_t size,
                         const void* data);

 private:
  struct Installed {
    EFI_HANDLE Handle;
    EFI_GUID Guid;
    void* Interface;
  };
  void Record(const std::string& call);

  Trace& trace_;
  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  VariableStore variables_;
  std::vector<Installed> protocols_;
  std::vector<std::unique_ptr<uint64_t>> handles_;
  std::map<void*, uint64_t> pool_;
  uint64_t poolAllocations_ = 0, poolFrees_ = 0, largestPool_ = 0;
  int failAllocations_ = 0;
  std::vector<std::string> unexpected_;
};

}  // namespace sim
