// A simulated board: the trace, the port bus, physical memory, the processor,
// CMOS and the firmware, wired together and handed to a loaded driver as its
// platform. The other devices the driver reaches (the embedded controller,
// the Super I/O chip and its hardware monitor, the hardware-monitor window,
// the GPIO pads, the PCI Express window and chipset registers, the HPET and
// the ACPI tables) plug into the bus and the memory map.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/sim_platform.h"
#include "sim/bus.h"
#include "sim/cmos.h"
#include "sim/firmware.h"
#include "sim/memory.h"
#include "sim/processor.h"
#include "sim/trace.h"

namespace sim {

class Board {
 public:
  // A bare machine: RAM below 1 MiB (no ACPI tables in it), CMOS on its
  // ports, a processor with signature 0, an empty variable store.
  Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  sim::Trace& Trace() { return trace_; }
  PortBus& Ports() { return ports_; }
  PhysicalMemory& Memory() { return memory_; }
  sim::Processor& Cpu() { return cpu_; }
  sim::Cmos& Cmos() { return cmos_; }
  sim::Firmware& Firmware() { return firmware_; }
  VariableStore& Variables() { return firmware_.Variables(); }

  // The callbacks a loaded driver's platform layer forwards to.
  const SimPlatformOps* PlatformOps() const { return &ops_; }

  // Keeps a device alive as long as the board; Device<T>() finds it again.
  template <class T>
  T& Own(std::unique_ptr<T> device) {
    T& ref = *device;
    byType_[Tag<T>()] = &ref;
    owned_.push_back(std::unique_ptr<void, void (*)(void*)>(device.release(), [](void* p) {
      delete static_cast<T*>(p);
    }));
    return ref;
  }
  template <class T>
  T* FindDevice() const {
    auto it = byType_.find(Tag<T>());
    return it == byType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T>
  T& Device() const {
    if (T* d = FindDevice<T>()) return *d;
    throw std::logic_error("board has no such device");
  }

 private:
  sim::Trace trace_;
  PortBus ports_{trace_};
  PhysicalMemory memory_{trace_};
  sim::Processor cpu_{trace_};
  sim::Cmos cmos_;
  sim::Firmware firmware_{trace_};
  SimPlatformOps ops_{};
  std::vector<std::unique_ptr<void, void (*)(void*)>> owned_;
  // One address per device type, so lookups need no RTTI (tests that derive
  // from driver classes are built without it, as the driver is).
  template <class T>
  static const void* Tag() {
    static const char tag = 0;
    return &tag;
  }
  std::map<const void*, void*> byType_;
};

}  // namespace sim
