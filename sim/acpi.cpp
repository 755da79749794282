/*
 * Builds each ACPI structure as a zero-filled byte vector, sets its fields by offset, balances the
 * checksum and copies the result into simulated memory. InstallAcpiTables drives this: it adds the
 * RAM area, then writes the RSDP, the RSDT and the tables, bending the first two to the requested
 * fault. Tables refer to each other by addresses taken from the layout, so none has to be written
 * before the one that names it.
 */
#include "sim/acpi.h"

#include <algorithm>
#include <cstring>

#include "sim/board.h"

namespace sim {

namespace {

constexpr uint32_t kAreaSize = 0x10000;
constexpr char kOemId[6] = {'T', 'R', 'V', 'N', 'E', ' '};

// Stores little-endian: 39 in four bytes becomes 27 00 00 00. The vector must already reach past
// at + width, as nothing grows it.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Header(const char (&signature)[5], size_t length) {
  std::vector<uint8_t> bytes(length, 0);
  std::memcpy(bytes.data(), signature, 4);
  Put(bytes, 4, length, 4);
  bytes[8] = 1;  // revision
  std::memcpy(bytes.data() + 10, kOemId, sizeof(kOemId));
  std::memcpy(bytes.data() + 16, "TORVANE ", 8);
  return bytes;
}

// The byte that brings the sum of the first `count` bytes to zero.
uint8_t Balance(const std::vector<uint8_t>& bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // Negation modulo 256: a sum of 0xF0 gives 0x10.
  return static_cast<uint8_t>(-sum);
}

}  // namespace

void AcpiWriter::Write(uint64_t at, std::vector<uint8_t> bytes, size_t checksumAt, size_t checksummed) {
  // The checksum byte must still be 0 here, because Balance sums it along with the rest.
  bytes[checksumAt] = Balance(bytes, checksummed);
  memory_.Poke(at, bytes.data(), bytes.size());
}

void AcpiWriter::Rsdp(uint64_t at, uint32_t rsdt, uint8_t revision, uint64_t xsdt) {
  std::vector<uint8_t> bytes(revision >= 2 ? 36 : 20, 0);
  std::memcpy(bytes.data(), "RSD PTR ", 8);
  std::memcpy(bytes.data() + 9, kOemId, sizeof(kOemId));
  bytes[15] = revision;
  Put(bytes, 16, rsdt, 4);
  if (revision >= 2) {
    Put(bytes, 20, bytes.size(), 4);
    Put(bytes, 24, xsdt, 8);
  }
  // The first checksum covers the first 20 bytes, the extended one all 36.
  bytes[8] = Balance(bytes, 20);
  // Comes after the first checksum, since byte 8 is part of this sum.
  if (revision >= 2) bytes[32] = Balance(bytes, bytes.size());
  memory_.Poke(at, bytes.data(), bytes.size());
}

void AcpiWriter::Rsdt(uint64_t at, const std::vector<uint32_t>& entries, std::optional<uint32_t> length) {
  std::vector<uint8_t> bytes = Header("RSDT", kHeaderSize + 4 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) Put(bytes, kHeaderSize + 4 * i, entries[i], 4);
  if (length) Put(bytes, 4, *length, 4);
  // The sum covers the bytes really written, not the Length claimed, so a false Length leaves the
  // sum over the real table at zero.
  Write(at, std::move(bytes), 9, kHeaderSize + 4 * entries.size());
}

void AcpiWriter::Table(uint64_t at, const char (&signature)[5], const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes = Header(signature, kHeaderSize + body.size());
  std::copy(body.begin(), body.end(), bytes.begin() + kHeaderSize);
  // Read before the call: arguments are evaluated in no fixed order, and the moved vector could
  // already be empty.
  const size_t size = bytes.size();
  Write(at, std::move(bytes), 9, size);
}

void AcpiWriter::Fadt(uint64_t at, uint32_t dsdt, const char (&signature)[5]) {
  std::vector<uint8_t> body(244 - kHeaderSize, 0);
  // Field offsets count from the table's start while the body starts after the header, so offset
  // 40 is body byte 4.
  Put(body, 40 - kHeaderSize, dsdt, 4);
  Table(at, signature, body);
}

void AcpiWriter::Dsdt(uint64_t at) {
  // An empty scope, \_SB_, is all the AML a reader here needs.
  Table(at, "DSDT", {0x10, 0x06, 0x5C, 0x5F, 0x53, 0x42, 0x5F});
}

void AcpiWriter::Hpet(uint64_t at, uint64_t base) {
  std::vector<uint8_t> body(56 - kHeaderSize, 0);
  Put(body, 0, 0x8086A701, 4);  // event timer block ID, as the capabilities register has it
  body[4] = 0;                  // Base Address: system memory space,
  body[5] = 64;                 // 64 bits wide
  Put(body, 8, base, 8);
  Put(body, 17, 0x80, 2);  // minimum clock tick
  Table(at, "HPET", body);
}

void InstallAcpiTables(Board& board, const AcpiLayout& layout) {
  board.Memory().AddRam(layout.Tables, kAreaSize);
  AcpiWriter acpi(board.Memory());
  if (layout.Fault == AcpiFault::NoRsdp) {
    // 36 zeros cover the longer RSDP form as well as the 20-byte one.
    const std::vector<uint8_t> cleared(36, 0);
    board.Memory().Poke(layout.Rsdp, cleared.data(), cleared.size());
  } else {
    acpi.Rsdp(layout.Rsdp, layout.Rsdt());
  }
  std::vector<uint32_t> entries = {layout.Fadt(), layout.Apic(), layout.Hpet()};
  if (layout.Fault == AcpiFault::ZeroEntry) entries = {layout.Fadt(), 0, layout.Hpet()};
  // The HPET table is still written below; only its listing goes.
  if (layout.Fault == AcpiFault::NoHpetTable) entries = {layout.Fadt(), layout.Apic()};
  std::optional<uint32_t> length;
  if (layout.Fault == AcpiFault::ShortRsdt) length = 39;
  // Taken at its word, this Length claims 1073741751 entries.
  if (layout.Fault == AcpiFault::HugeRsdt) length = 0xFFFFFF00;
  acpi.Rsdt(layout.Rsdt(), entries, length);
  // The layout spaces tables 0x100 apart; the FADT, at 244 bytes the largest, must stay within 256
  // or it runs into the APIC table.
  acpi.Fadt(layout.Fadt(), layout.Dsdt());
  acpi.Table(layout.Apic(), "APIC", std::vector<uint8_t>(8, 0));
  acpi.Hpet(layout.Hpet(), layout.HpetBase);
  acpi.Dsdt(layout.Dsdt());
}

}  // namespace sim
