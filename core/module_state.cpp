// The module-state section's bounds and the reset over it.
#include "core/module_state.h"

#if !defined(_WIN32)
#include "core/arena.h"
#include "core/mem.h"
#include "items/cpu/turbo_tables.h"

extern "C" unsigned char __start_torvane_state[];
extern "C" unsigned char __stop_torvane_state[];

ModuleStateRange ModuleStateSection() { return {__start_torvane_state, __stop_torvane_state}; }

void ResetModuleState() {
  const uint64_t used = gArenaUsed < ArenaCapacity ? gArenaUsed : ArenaCapacity;
  MemFill(ItemArena, 0, used);
  MemFill(__start_torvane_state, 0, static_cast<size_t>(__stop_torvane_state - __start_torvane_state));
  // The one piece of module state that is not zero at load.
  TurboApplyTableA = TurboApplyTableAtLoad();
  TurboApplyTableB = TurboApplyTableAtLoad();
}
#endif
