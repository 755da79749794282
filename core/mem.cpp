// Copy and fill for the sizes only known at run time (variable buffers, and
// what the compiler hands to memcpy/memmove/memset in the firmware image):
// eight bytes a step, then the tail. Fixed-size copies never come here; the
// compiler inlines them. The driver is built freestanding, so the compiler
// does not turn these loops back into calls of the routines they implement.
#include "core/mem.h"

namespace {

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, sizeof(v));
  return v;
}

inline void Store64(uint8_t* p, uint64_t v) { __builtin_memcpy(p, &v, sizeof(v)); }

}  // namespace

// Short loops: unrolled or vectorised they cost more image than they save.
#if defined(__clang__)
#define TORVANE_PLAIN_LOOP _Pragma("clang loop vectorize(disable) interleave(disable) unroll(disable)")
#else
#define TORVANE_PLAIN_LOOP
#endif

void MemCopy(void* destination, const void* source, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  if (d == s || count == 0) return;
  // Forward is safe unless the destination starts inside the source; a step
  // loads all its eight bytes before it stores any.
  if (d < s || d >= s + count) {
    size_t i = 0;
    TORVANE_PLAIN_LOOP
    for (; i + 8 <= count; i += 8) Store64(d + i, Load64(s + i));
    TORVANE_PLAIN_LOOP
    for (; i < count; ++i) d[i] = s[i];
  } else {
    size_t i = count;
    TORVANE_PLAIN_LOOP
    for (; i >= 8; i -= 8) Store64(d + i - 8, Load64(s + i - 8));
    TORVANE_PLAIN_LOOP
    for (; i > 0; --i) d[i - 1] = s[i - 1];
  }
}

void MemFill(void* destination, uint8_t value, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const uint64_t pattern = value * 0x0101010101010101ull;
  size_t i = 0;
  TORVANE_PLAIN_LOOP
  for (; i + 8 <= count; i += 8) Store64(d + i, pattern);
  TORVANE_PLAIN_LOOP
  for (; i < count; ++i) d[i] = value;
}
