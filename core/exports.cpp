// The module's named exports main, mainA and mainW. Nothing calls them and
// they touch nothing; mainA and mainW are one routine. The firmware image's
// linker exports them by name (/export: in efi/CMakeLists.txt); the host
// image, compiled with hidden visibility, exports what is marked here.
#define MODULE_EXPORT __attribute__((visibility("default")))

// Given its symbol name by label: as a C++ name, main would be the program's.
extern "C" MODULE_EXPORT int ModuleMain() __asm__("main");
extern "C" MODULE_EXPORT void mainA();
extern "C" MODULE_EXPORT void mainW() __attribute__((alias("mainA")));

int ModuleMain() { return 0; }

void mainA() {}
