// The RSDP search, cached once it succeeds, and the RSDT walks; every
// structure is read through a mapping of its own.
#include "hw/acpi.h"

#include "hw/memory.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint64_t gRsdtAddress = 0;

namespace {

bool FindRsdt() {
  const ScopedMapping window(RsdpWindowBase, RsdpWindowSize);
  if (!window) return false;
  // No checksum, revision or length is checked: the first "RSD PTR" is taken.
  const int32_t at = SearchMemory(*window, RsdpWindowSize, u"RSD PTR");
  if (at < 0) return false;
  const ScopedMapping rsdp(RsdpWindowBase + static_cast<uint32_t>(at), RsdpV1Size);
  if (!rsdp) return false;
  gRsdtAddress = rsdp->Read32(RsdpRsdtAddress);
  return true;
}

// The listed table addresses, at most RsdtMaxEntries of them.
class RsdtEntries {
 public:
  explicit RsdtEntries(const PhysicalPointer& rsdt) : rsdt_(rsdt) {
    const uint32_t length = rsdt.Read32(AcpiHeaderLength);
    count_ = length < AcpiHeaderSize ? 0 : (length - AcpiHeaderSize) / 4;
    if (count_ > RsdtMaxEntries) count_ = RsdtMaxEntries;
  }
  uint32_t Count() const { return count_; }
  uint32_t operator[](uint32_t i) const { return rsdt_.Read32(AcpiHeaderSize + 4 * i); }

 private:
  const PhysicalPointer& rsdt_;
  uint32_t count_;
};

uint32_t FindBySignature(const RsdtEntries& entries, uint32_t signature) {
  for (uint32_t i = 0; i < entries.Count(); ++i) {
    const uint32_t entry = entries[i];
    const ScopedMapping table(entry, AcpiHeaderSize);
    if (!table) return 0;  // an entry of 0 ends the list
    if (table->Read32(AcpiHeaderSignature) == signature) return entry;
  }
  return 0;
}

// The first listed table whose DSDT field names a table that starts "DSDT",
// whatever that listed table's own signature.
uint32_t FindByDsdt(const RsdtEntries& entries) {
  for (uint32_t i = 0; i < entries.Count(); ++i) {
    const uint32_t entry = entries[i];
    const ScopedMapping table(entry, FadtDsdt + 4);
    if (!table) return 0;
    const uint32_t dsdt = table->Read32(FadtDsdt);
    if (dsdt == 0) continue;
    const ScopedMapping candidate(dsdt, AcpiHeaderSize);
    if (candidate && candidate->Read32(AcpiHeaderSignature) == DsdtSignature) return entry;
  }
  return 0;
}

}  // namespace

uint32_t FindAcpiTable(uint32_t signature) {
  // Until an RSDP is found every lookup searches again.
  if (gRsdtAddress == 0 && !FindRsdt()) return 0;
  const ScopedMapping rsdt(gRsdtAddress, RsdtMappedSize);
  if (!rsdt) return 0;
  const RsdtEntries entries(*rsdt);
  const uint32_t found = FindBySignature(entries, signature);
  if (found != 0 || signature != FadtSignature) return found;
  return FindByDsdt(entries);
}
