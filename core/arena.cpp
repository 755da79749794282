#include "core/arena.h"

alignas(16) constinit uint8_t ItemArena[ArenaCapacity] = {};
constinit uint64_t gArenaUsed = 0;

void* ArenaReserve(uint64_t size) {
  const uint64_t old = gArenaUsed;
  gArenaUsed = old + size;
  if (old + size > ArenaCapacity || old + size < old) return nullptr;
  return &ItemArena[old];
}
