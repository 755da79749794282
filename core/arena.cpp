#include "core/arena.h"

#include "core/module_state.h"

alignas(16) constinit uint8_t ItemArena[ArenaCapacity] = {};
TORVANE_MODULE_STATE constinit uint64_t gArenaUsed = 0;

void* ArenaReserve(uint64_t size) {
  const uint64_t old = gArenaUsed;
  gArenaUsed = old + size;
  if (old + size > ArenaCapacity || old + size < old) return nullptr;
  return &ItemArena[old];
}
