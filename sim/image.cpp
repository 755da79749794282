/*
 * Loads the driver as a shared object and binds it to a board. The constructor copies the file,
 * opens the copy, resolves the entry point and exports, and attaches the board's platform
 * operations, so all of that is in place before Start calls the entry point. The destructor
 * unloads the copy, after which pointers from Exports or FindSymbol are no longer valid.
 */
#include "sim/image.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/sim_platform.h"
#include "sim/board.h"

#ifndef TORVANE_HOST_IMAGE_PATH
#define TORVANE_HOST_IMAGE_PATH "TorvaneDXE.so"
#endif

namespace sim {

namespace {

template <class T>
T Symbol(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) throw std::runtime_error(std::string("driver image lacks ") + name);
  return reinterpret_cast<T>(p);
}

// dlopen hands back the already-loaded copy for a path it has seen, so each
// load goes through a private copy of the file.
std::string PrivateCopy(const std::string& path) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "torvane-image-XXXXXX").string();
  // mkstemp replaces the X's in place and creates the file, so the name is reserved before the
  // copy overwrites it.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a copy of the driver image");
  close(fd);
  fs::copy_file(path, pattern, fs::copy_options::overwrite_existing);
  return pattern;
}

}  // namespace

std::string DriverImage::DefaultPath() {
  const char* env = std::getenv("TORVANE_HOST_IMAGE");
  // A variable that is set but empty counts as unset.
  return env && *env ? env : TORVANE_HOST_IMAGE_PATH;
}

DriverImage::DriverImage(Board& board, const std::string& path) : board_(board) {
  if (!std::filesystem::exists(path)) throw std::runtime_error("driver image not found: " + path);
  const std::string copy = PrivateCopy(path);
  handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The mapping outlives the directory entry, so the temporary file can go at once, whether or not
  // the load succeeded.
  std::filesystem::remove(copy);
  if (!handle_) throw std::runtime_error(std::string("cannot load driver image: ") + dlerror());
  entry_ = Symbol<EFI_IMAGE_ENTRY_POINT>(handle_, "DriverEntry");
  // The trailing call runs the looked-up function; its returned table is what gets stored.
  exports_ = Symbol<const HostExports* (*)()>(handle_, "TorvaneHostExports")();
  Symbol<void (*)(const SimPlatformOps*)>(handle_, "SimAttachPlatform")(board.PlatformOps());
}

DriverImage::~DriverImage() {
  if (handle_) dlclose(handle_);
}

void* DriverImage::FindSymbol(const char* name) const { return dlsym(handle_, name); }

EFI_STATUS DriverImage::Start() {
  // The services' entry points act on the current firmware, so this board's must be selected
  // before the driver runs, above all when several boards exist.
  board_.Firmware().MakeCurrent();
  return entry_(board_.Firmware().NewImageHandle(), board_.Firmware().SystemTable());
}

}  // namespace sim
