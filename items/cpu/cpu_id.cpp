#include "items/cpu/cpu_id.h"

#include <stddef.h>

#include "platform/platform.h"

namespace {

constexpr uint32_t OcBinsShift = 17;
constexpr uint32_t OcBinsMask = 0x7;

// The wildcard keeps family, type and model bits (4-19) and drops the
// stepping and bits 20-31.
constexpr uint32_t WildcardModelMask = 0x000FFFF0;
constexpr uint32_t WildcardModel5E = 0x000506E0;
constexpr uint32_t WildcardModel9E = 0x000906E0;

// Brand characters 16 to 47 and a NUL. Characters 0-15 (leaf 0x80000002)
// are left out on purpose: the table texts are looked for in this part only.
constexpr size_t BrandTextSize = 33;
constexpr uint32_t kBrandLeaves[] = {CpuidBrandLeafMiddle, CpuidBrandLeafLast};

void ReadBrandText(char (&text)[BrandTextSize]) {
  size_t at = 0;
  for (const uint32_t leaf : kBrandLeaves) {
    const platform::CpuidResult r = platform::Cpuid(leaf);
    // EAX, EBX, ECX, EDX, each lowest byte first.
    const uint32_t registers[] = {r.Eax, r.Ebx, r.Ecx, r.Edx};
    for (const uint32_t reg : registers)
      for (uint32_t shift = 0; shift < 32; shift += 8) text[at++] = static_cast<char>(reg >> shift);
  }
  text[at] = '\0';
}

bool IsWildcardModel(uint32_t signature) {
  const uint32_t model = signature & WildcardModelMask;
  return model == WildcardModel5E || model == WildcardModel9E;
}

}  // namespace

uint32_t ProcessorSignature() { return platform::Cpuid(CpuidSignatureLeaf).Eax; }

uint8_t OcBins() {
  const auto low = static_cast<uint32_t>(platform::ReadMsr(MsrFlexRatio));
  return static_cast<uint8_t>((low >> OcBinsShift) & OcBinsMask);
}

const char* FindSubstring(const char* haystack, const char* needle) {
  for (const char* start = haystack; *start != '\0'; ++start) {
    const char* h = start;
    const char* n = needle;
    // Stops at the haystack's NUL too: it never equals a needle byte.
    while (*n != '\0' && *h == *n) {
      ++h;
      ++n;
    }
    if (*n == '\0') return start;
  }
  return nullptr;
}

uint8_t MatchCpuEntry(const CpuMatchEntry& entry) {
  const uint32_t signature = ProcessorSignature();
  if (entry.Signature == signature) {
    char brand[BrandTextSize];
    ReadBrandText(brand);
    if (entry.FreqText[0] != '\0' && FindSubstring(brand, entry.FreqText) == nullptr) return 0;
    if (entry.ModelText[0] != '\0' && FindSubstring(brand, entry.ModelText) == nullptr) return 0;
    const bool unlocked = OcBins() == OcBinsUnlocked;
    return (entry.Unlocked == 1) == unlocked ? 1 : 0;
  }
  if (entry.Signature == WildcardSignature) return IsWildcardModel(signature) ? 1 : 0;
  return 0;
}
