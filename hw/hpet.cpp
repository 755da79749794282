// The HPET lookup, cached once it succeeds, and one clock reading.
#include "hw/hpet.h"

#include "hw/acpi.h"
#include "hw/memory.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint64_t gHpetBase = 0;

namespace {

// Until an HPET table is found, every reading looks again.
void FindHpet() {
  MappingHandle handle;
  const PhysicalPointer table = MapPhysical(FindAcpiTable(HpetSignature), HpetTableMappedSize, &handle);
  if (!table) return;
  gHpetBase = table.Read32(HpetTableBaseAddress);
  UnmapPhysical(handle, table);
}

}  // namespace

bool HpetFound() {
  if (gHpetBase == 0) FindHpet();
  return gHpetBase != 0;
}

uint32_t HpetMicroseconds() {
  if (gHpetBase == 0) FindHpet();
  MappingHandle handle;
  const PhysicalPointer hpet = MapPhysical(gHpetBase, HpetRegisterSpan, &handle);
  if (!hpet) return 0;
  // A stopped counter is started by the first reading.
  hpet.Write64(HpetConfiguration, hpet.Read64(HpetConfiguration) | HpetEnable);
  const uint64_t period = hpet.Read64(HpetCapabilities) >> 32;
  const uint64_t counter = hpet.Read64(HpetMainCounter);
  // The product wraps modulo 2^64, the quotient is truncated to 32 bits.
  const auto result = static_cast<uint32_t>(counter * period / FemtosecondsPerMicrosecond);
  UnmapPhysical(handle, hpet);
  return result;
}
