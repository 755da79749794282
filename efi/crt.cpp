// The memory routines the compiler calls on its own (structure copies,
// cleared requests) in images that link no C library: thin wrappers over
// the driver's own byte copy and fill.
#include "core/mem.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  MemCopy(destination, source, count);
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  MemCopy(destination, source, count);
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  MemFill(destination, static_cast<uint8_t>(value), count);
  return destination;
}

}  // extern "C"
