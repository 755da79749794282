// Module state: every global the driver changes after it is loaded. Each is
// zero in a freshly loaded image and is defined with TORVANE_MODULE_STATE,
// which on the host places it in one section of its own, so that one call
// sets all of it back to its load value, whichever module it belongs to. A
// module with state that is not zero at load, or that lies outside the
// section, says how to set it back with TORVANE_MODULE_STATE_RESET.
#pragma once

#if defined(_WIN32)
// Firmware loads the image once and never resets it; the state stays in the
// image's ordinary zero-filled data, and a reset function is never called.
#define TORVANE_MODULE_STATE
#define TORVANE_MODULE_STATE_RESET(name) [[maybe_unused]] static void ResetModuleState##name()
#else
// ELF names the bounds of a section whose name is a C identifier.
#define TORVANE_MODULE_STATE __attribute__((section("torvane_state")))

using ModuleStateReset = void (*)();

// Defines a module's reset function, with its body following the macro, and
// records it in a section that ResetModuleState walks.
#define TORVANE_MODULE_STATE_RESET(name)                                                              \
  static void ResetModuleState##name();                                                               \
  __attribute__((used, section("torvane_reset"))) static constinit const ModuleStateReset             \
      kModuleStateReset##name = &ResetModuleState##name;                                              \
  static void ResetModuleState##name()

struct ModuleStateRange {
  const unsigned char* Begin;
  const unsigned char* End;
};

// The module-state section's bounds.
ModuleStateRange ModuleStateSection();

// Sets every piece of module state to its value in a freshly loaded image:
// runs each module's reset, then sets the module-state section to zero (the
// resets run first, so they still see the state they clear). The driver
// never calls it; it is for code that runs the driver's library more than
// once in one process.
void ResetModuleState();
#endif
