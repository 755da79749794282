// Module state: every global the driver changes after it is loaded. Each is
// zero in a freshly loaded image and is defined with TORVANE_MODULE_STATE,
// which on the host places it in one section of its own, so that one call
// sets all of it back to its load value, whichever module it belongs to.
#pragma once

#if defined(_WIN32)
// Firmware loads the image once and never resets it; the state stays in the
// image's ordinary zero-filled data.
#define TORVANE_MODULE_STATE
#else
// ELF names the bounds of a section whose name is a C identifier.
#define TORVANE_MODULE_STATE __attribute__((section("torvane_state")))

struct ModuleStateRange {
  const unsigned char* Begin;
  const unsigned char* End;
};

// The module-state section's bounds.
ModuleStateRange ModuleStateSection();

// Sets every piece of module state to its value in a freshly loaded image:
// the module-state section to zero, the arena bytes handed out so far to
// zero, and the turbo profile's apply tables to their load contents. The
// driver never calls it; it is for code that runs the driver's library more
// than once in one process.
void ResetModuleState();
#endif
