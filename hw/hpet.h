// The HPET as a microsecond clock: its register block is found once through
// the ACPI "HPET" table, and every reading makes sure the counter runs.
#pragma once

#include <stdint.h>

// Registers, 64-bit, from the block's base.
inline constexpr uint32_t HpetCapabilities = 0x000;  // bits 63-32: femtoseconds per tick
inline constexpr uint32_t HpetConfiguration = 0x010;
inline constexpr uint64_t HpetEnable = 1u << 0;      // ENABLE_CNF: the main counter runs
inline constexpr uint32_t HpetMainCounter = 0x0F0;
inline constexpr uint32_t HpetRegisterSpan = HpetMainCounter + 8;

// Where the ACPI "HPET" table keeps the low half of the block's address (in
// its Base Address, a Generic Address Structure at 40).
inline constexpr uint32_t HpetTableBaseAddress = 44;  // u32
inline constexpr uint32_t HpetTableMappedSize = 0x40;

inline constexpr uint64_t FemtosecondsPerMicrosecond = 1000000000;

// Physical address of the HPET register block; 0 until found, then kept.
extern uint64_t gHpetBase;

// Looks for the HPET unless its block is known already; true when it is.
// A wait that finds none polls without the clock instead of paying the
// lookup on every reading.
bool HpetFound();

// The main counter in microseconds, wrapping at 2^32 (and sooner, once the
// tick count times the period passes 2^64 femtoseconds). 0 on a board without
// an HPET.
uint32_t HpetMicroseconds();
