// Byte copy and fill. The driver links no C library, so the firmware image
// also routes the compiler's memcpy/memmove/memset calls here.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Overlapping ranges are allowed, as with memmove.
void MemCopy(void* destination, const void* source, size_t count);
void MemFill(void* destination, uint8_t value, size_t count);
