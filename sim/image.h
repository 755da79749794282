// Loads a fresh copy of the host driver image onto a board, as firmware
// loads a DXE driver: every DriverImage is an independent instance with its
// own arena, slots and globals, whose platform is the board.
#pragma once

#include <string>

#include "host/host_exports.h"
#include "uefi/uefi.h"

namespace sim {

class Board;

class DriverImage {
 public:
  // The image the build produced; TORVANE_HOST_IMAGE in the environment
  // names another.
  static std::string DefaultPath();

  explicit DriverImage(Board& board, const std::string& path = DefaultPath());
  ~DriverImage();
  DriverImage(const DriverImage&) = delete;
  DriverImage& operator=(const DriverImage&) = delete;

  // Calls DriverEntry with a new image handle and the board's system table.
  EFI_STATUS Start();

  const HostExports& Exports() const { return *exports_; }
  // Another exported symbol of this copy; null when the image lacks it.
  void* FindSymbol(const char* name) const;

 private:
  Board& board_;
  void* handle_ = nullptr;
  EFI_IMAGE_ENTRY_POINT entry_ = nullptr;
  const HostExports* exports_ = nullptr;
};

}  // namespace sim
