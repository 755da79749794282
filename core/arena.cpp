#include "core/arena.h"

#include "core/mem.h"
#include "platform/module_state.h"

alignas(16) constinit uint8_t ItemArena[ArenaCapacity] = {};
TORVANE_MODULE_STATE constinit uint64_t gArenaUsed = 0;

// The arena lies outside the module-state section: zeroing all 4 MiB for
// every reset would cost more than the bytes handed out so far.
TORVANE_MODULE_STATE_RESET(Arena) { MemFill(ItemArena, 0, gArenaUsed < ArenaCapacity ? gArenaUsed : ArenaCapacity); }

void* ArenaReserve(uint64_t size) {
  const uint64_t old = gArenaUsed;
  gArenaUsed = old + size;
  if (old + size > ArenaCapacity || old + size < old) return nullptr;
  return &ItemArena[old];
}
