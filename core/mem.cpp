// Plain byte loops: the driver moves a few descriptors and variable buffers,
// never enough for a faster copy to matter.
#include "core/mem.h"

void MemCopy(void* destination, const void* source, size_t count) {
  auto* d = static_cast<volatile uint8_t*>(destination);
  auto* s = static_cast<const volatile uint8_t*>(source);
  if (d == s || count == 0) return;
  if (d < s) {
    for (size_t i = 0; i < count; ++i) d[i] = s[i];
  } else {
    for (size_t i = count; i > 0; --i) d[i - 1] = s[i - 1];
  }
}

void MemFill(void* destination, uint8_t value, size_t count) {
  auto* d = static_cast<volatile uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i) d[i] = value;
}
