// ACPI tables in simulated memory: writers for the structures the firmware
// leaves behind (RSDP, RSDT, FADT, DSDT, HPET and plain tables), each with a
// valid checksum, and the table set of a working board with the ways real
// boards get it wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/memory.h"

namespace sim {

class Board;

class AcpiWriter {
 public:
  static constexpr uint32_t kHeaderSize = 36;

  explicit AcpiWriter(PhysicalMemory& memory) : memory_(memory) {}

  // "RSD PTR " pointing at `rsdt`; revision 2 adds its Length (36) and the
  // XSDT address.
  void Rsdp(uint64_t at, uint32_t rsdt, uint8_t revision = 0, uint64_t xsdt = 0);
  // Lists `entries`; its Length covers exactly them unless `length` says
  // otherwise.
  void Rsdt(uint64_t at, const std::vector<uint32_t>& entries, std::optional<uint32_t> length = {});
  // A table header with `signature` and a Length covering `body`, then body.
  void Table(uint64_t at, const char (&signature)[5], const std::vector<uint8_t>& body = {});
  // A FADT (or any table with a DSDT field at offset 40) naming `dsdt`.
  void Fadt(uint64_t at, uint32_t dsdt, const char (&signature)[5] = "FACP");
  void Dsdt(uint64_t at);
  // An HPET description table whose Base Address is `base` in memory space.
  void Hpet(uint64_t at, uint64_t base);

 private:
  void Write(uint64_t at, std::vector<uint8_t> bytes, size_t checksumAt, size_t checksummed);
  PhysicalMemory& memory_;
};

enum class AcpiFault {
  None,
  NoRsdp,     // the firmware left no RSDP below 1 MiB
  ShortRsdt,  // RSDT Length 39: not even one entry
  HugeRsdt,   // RSDT Length far beyond the table
  ZeroEntry,  // an entry of 0 in the list, before the HPET's
  NoHpetTable,  // the RSDT lists FACP and APIC only
};

// Where the tables of a board go: the RSDP in the BIOS area below 1 MiB, the
// rest in a 64 KiB ACPI area of RAM that installing adds.
struct AcpiLayout {
  uint64_t Rsdp = 0xF05B0;
  uint32_t Tables = 0x7FFE0000;
  uint64_t HpetBase = 0xFED00000;
  AcpiFault Fault = AcpiFault::None;

  uint32_t Rsdt() const { return Tables; }
  uint32_t Fadt() const { return Tables + 0x100; }
  uint32_t Apic() const { return Tables + 0x200; }
  uint32_t Hpet() const { return Tables + 0x300; }
  uint32_t Dsdt() const { return Tables + 0x400; }
};

// Writes the RSDP and an RSDT listing FACP, APIC and HPET (the FADT naming
// the DSDT), as the fault asks. Installing again over a board's tables
// replaces them: the ACPI area anew and, without an RSDP, the old one
// cleared.
void InstallAcpiTables(Board& board, const AcpiLayout& layout = {});

}  // namespace sim
