// The module-state section's bounds and the reset over it and over the
// modules' own resets. Only the host image has them.
#include "platform/module_state.h"

#if !defined(_WIN32)
extern "C" unsigned char __start_torvane_state[];
extern "C" unsigned char __stop_torvane_state[];
extern "C" const ModuleStateReset __start_torvane_reset[];
extern "C" const ModuleStateReset __stop_torvane_reset[];

ModuleStateRange ModuleStateSection() { return {__start_torvane_state, __stop_torvane_state}; }

void ResetModuleState() {
  for (const ModuleStateReset* reset = __start_torvane_reset; reset < __stop_torvane_reset; ++reset) (*reset)();
  for (unsigned char* p = __start_torvane_state; p < __stop_torvane_state; ++p) *p = 0;
}
#endif
