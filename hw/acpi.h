// ACPI table lookup by signature: the root system description pointer in the
// 128 KiB below 1 MiB, then the tables its RSDT lists. The XSDT is not used.
#pragma once

#include <stdint.h>

// Signatures as the u32 of their four characters, little-endian.
constexpr uint32_t AcpiSignature(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
inline constexpr uint32_t HpetSignature = AcpiSignature("HPET");
inline constexpr uint32_t FadtSignature = AcpiSignature("FACP");
inline constexpr uint32_t DsdtSignature = AcpiSignature("DSDT");
static_assert(HpetSignature == 0x54455048 && FadtSignature == 0x50434146);

inline constexpr uint64_t RsdpWindowBase = 0xE0000;
inline constexpr uint32_t RsdpWindowSize = 0x20000;
inline constexpr uint32_t RsdpRsdtAddress = 16;  // u32
inline constexpr uint32_t RsdpV1Size = 20;

inline constexpr uint32_t AcpiHeaderSignature = 0;  // u32
inline constexpr uint32_t AcpiHeaderLength = 4;     // u32
inline constexpr uint32_t AcpiHeaderSize = 36;
// More entries than an RSDT can list once it is mapped: a Length that claims
// more is bad data, and the walk stops at this many.
inline constexpr uint32_t RsdtMaxEntries = 256;
inline constexpr uint32_t RsdtMappedSize = AcpiHeaderSize + RsdtMaxEntries * 4;
inline constexpr uint32_t FadtDsdt = 40;  // u32

// Physical address of the RSDT; 0 until an RSDP has been found, then kept.
extern uint64_t gRsdtAddress;

// Physical address of the first table the RSDT lists with `signature`, 0 when
// there is none. "FACP" falls back to the first listed table whose DSDT field
// points at a "DSDT".
uint32_t FindAcpiTable(uint32_t signature);
