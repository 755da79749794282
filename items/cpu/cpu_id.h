// Processor identification: the signature and the overclocking bins that the
// processor tables key on, and the test of one table record against the
// running processor. Nothing here keeps state or writes to the machine, so a
// caller may run the test over any number of rows at any time.
#pragma once

#include <stdint.h>

inline constexpr uint32_t CpuidSignatureLeaf = 0x00000001;  // EAX: the processor signature
inline constexpr uint32_t CpuidBrandLeafMiddle = 0x80000003;  // brand characters 16-31
inline constexpr uint32_t CpuidBrandLeafLast = 0x80000004;    // brand characters 32-47

inline constexpr uint32_t MsrFlexRatio = 0x194;  // bits 17-19: OcBins
// The platform-information register; bit 28: the turbo ratio limits are
// programmable.
inline constexpr uint32_t MsrPlatformInfo = 0xCE;
inline constexpr uint64_t PlatformInfoProgrammableRatioLimits = 1ull << 28;

// All three bin bits set: the tables take such a processor as unlocked.
inline constexpr uint8_t OcBinsUnlocked = 7;

// A record's Signature that admits every family-6 model 0x5E or 0x9E
// processor, of any stepping, without looking at the brand or OcBins.
inline constexpr uint32_t WildcardSignature = 0xFFF506E0;

// One processor as the constant tables name it. A text is NUL-terminated,
// at most 4 characters, and empty when it is not tested.
struct CpuMatchEntry {
  uint32_t Signature;
  char ModelText[5];
  char FreqText[5];
  uint8_t Unlocked;  // 1: OcBins must be 7; any other value: OcBins must not be 7
};

// CPUID leaf 1 EAX.
uint32_t ProcessorSignature();
// Bits 17-19 of the flex-ratio register, 0 to 7.
uint8_t OcBins();

// The first occurrence of needle in haystack, or null. An empty haystack
// holds nothing, not even the empty needle.
const char* FindSubstring(const char* haystack, const char* needle);

// 1 when the running processor is the one the record names, else 0. Reads
// leaf 1 always, the brand leaves and the flex-ratio register only when the
// exact signature matches (and the register only when the texts are found).
uint8_t MatchCpuEntry(const CpuMatchEntry& entry);
