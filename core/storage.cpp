// Variable and CMOS back-ends. A variable field is reached by reading the
// whole variable into a fresh pool buffer, and rewritten by patching that
// buffer and writing the variable back whole with its own size.
#include "core/storage.h"

#include "core/firmware.h"
#include "hw/cmos.h"
#include "hw/port.h"

constexpr EFI_GUID SetupVariableGuid = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
constexpr EFI_GUID CpuSetupGuid = {0xb08f97ff, 0xe6e8, 0x4193, {0xa9, 0x97, 0x5e, 0x9e, 0x9b, 0x0a, 0xdb, 0x32}};
constexpr EFI_GUID PchSetupGuid = {0x4570b7f1, 0xade8, 0x4943, {0x8d, 0xc3, 0x40, 0x64, 0x72, 0x84, 0x23, 0x84}};
constexpr EFI_GUID SaSetupGuid = {0x72c5e28c, 0x7783, 0x43a1, {0x87, 0x67, 0xfa, 0xd7, 0x3f, 0xcc, 0xaf, 0xa4}};
constexpr EFI_GUID OcSettingsVariableGuid = {0xa3a3b874, 0x7636, 0x4182, {0xba, 0x1e, 0xf5, 0x2c, 0x58, 0x44, 0x94, 0xe3}};

constexpr VariableRef SetupVariable = {&SetupVariableGuid, u"Setup"};
constexpr VariableRef SetupLedDataVariable = {&SetupVariableGuid, u"SetupLedData"};
constexpr VariableRef VortaVariable = {&SetupVariableGuid, u"Vorta"};
constexpr VariableRef ExtFanCardVariable = {&SetupVariableGuid, u"EXTFanCard"};
constexpr VariableRef CpuSetupVariable = {&CpuSetupGuid, u"CpuSetup"};
constexpr VariableRef PchSetupVariable = {&PchSetupGuid, u"PchSetup"};
constexpr VariableRef SaSetupVariable = {&SaSetupGuid, u"SaSetup"};
constexpr VariableRef OcSettingsVariable = {&OcSettingsVariableGuid, u"VARSTORE_VXTQ_SETTINGS_NAME"};

namespace {

constexpr uint32_t kAttributesFull =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr uint32_t kAttributesBootOnly = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// Bytes a field of the given size occupies when read: 1, 2, else 4.
constexpr uint32_t ReadWidth(uint32_t size) { return size == 1 || size == 2 ? size : 4; }

// The whole variable in a pool buffer that is freed when this goes out of
// scope, on every path.
class VariableBuffer {
 public:
  explicit VariableBuffer(const VariableItem& item) {
    if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, VariableBufferSize, &data_))) {
      data_ = nullptr;
      return;
    }
    size_ = VariableBufferSize;
    loaded_ = !EFI_ERROR(gRT->GetVariable(item.VariableName, item.VendorGuid, nullptr, &size_, data_));
    if (!loaded_) size_ = 0;
  }
  ~VariableBuffer() {
    if (data_) gBS->FreePool(data_);
  }
  VariableBuffer(const VariableBuffer&) = delete;
  VariableBuffer& operator=(const VariableBuffer&) = delete;

  // Whether the variable was read and holds `width` bytes at `offset`; a field
  // past the variable's end is never taken from uninitialised pool bytes.
  bool Holds(uint32_t offset, uint32_t width) const {
    return loaded_ && static_cast<uint64_t>(offset) + width <= size_;
  }
  uint8_t* Bytes() const { return static_cast<uint8_t*>(data_); }
  uint64_t Size() const { return size_; }

 private:
  void* data_ = nullptr;
  uint64_t size_ = 0;
  bool loaded_ = false;
};

}  // namespace

bool VariableItem::ReadStore(uint32_t& value) {
  const uint32_t width = ReadWidth(Size);
  VariableBuffer buffer(*this);
  if (!buffer.Holds(Offset, width)) return false;
  const uint8_t* field = buffer.Bytes() + Offset;
  uint32_t result = 0;
  for (uint32_t i = 0; i < width; ++i) result |= static_cast<uint32_t>(field[i]) << (8 * i);
  value = result;
  return true;
}

bool VariableItem::WriteStore(uint32_t value) {
  const bool patchable = Size == 1 || Size == 2 || Size == 4;
  VariableBuffer buffer(*this);
  if (!buffer.Holds(Offset, patchable ? Size : 0)) return false;
  if (patchable) {
    uint8_t* field = buffer.Bytes() + Offset;
    for (uint32_t i = 0; i < Size; ++i) field[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // A variable created without runtime access refuses the full attribute
  // set; its owner's own attributes are then the boot-service pair.
  EFI_STATUS status = gRT->SetVariable(VariableName, VendorGuid, kAttributesFull, buffer.Size(), buffer.Bytes());
  if (EFI_ERROR(status))
    status = gRT->SetVariable(VariableName, VendorGuid, kAttributesBootOnly, buffer.Size(), buffer.Bytes());
  return patchable && !EFI_ERROR(status);
}

void RatioVariableItem::Set(ItemRequest& request) { SetReportOk(*this, request); }

bool CmosItem::ReadStore(uint32_t& value) {
  value = (CmosRead(Index) >> Shift) & Mask;
  return true;
}

bool CmosItem::WriteStore(uint32_t value) {
  const uint8_t bits = static_cast<uint8_t>((value & Mask) << Shift);
  const uint8_t kept = static_cast<uint8_t>(~((Mask << Shift) & 0xFF));
  CmosUpdate(Index, kept, bits);
  return true;
}
