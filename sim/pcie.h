// A PCI Express enhanced configuration window (ECAM: bus << 20 | device << 15
// | function << 12 | register) with the functions a test or board puts on
// bus 0, root ports that route their secondary bus to the device below them,
// and the USB controller whose configuration space holds a mailbox for its
// internal registers. Where no function answers, configuration reads give
// all ones and writes go nowhere, as on real hardware.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "sim/memory.h"

namespace sim {

class Board;

// One function's 4 KiB configuration space: plain bytes, little-endian,
// unless a subclass gives a register behaviour of its own.
class PciFunction {
 public:
  static constexpr uint16_t kVendorId = 0x00, kDeviceId = 0x02, kClassCode = 0x09, kHeaderType = 0x0E;

  PciFunction(uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t headerType);
  virtual ~PciFunction() = default;

  virtual uint32_t ConfigRead(uint16_t offset, uint8_t width);
  virtual void ConfigWrite(uint16_t offset, uint8_t width, uint32_t value);
  // Board set-up through the window: the bytes as given, the identification
  // registers a driver cannot write among them (see MmioDevice::MmioSetup).
  virtual void ConfigSetup(uint16_t offset, uint8_t width, uint32_t value);

  uint8_t Byte(uint16_t offset) const { return bytes_.at(offset); }
  void SetByte(uint16_t offset, uint8_t value) { bytes_.at(offset) = value; }

 private:
  std::array<uint8_t, 4096> bytes_{};
};

// A root port (type 1 header) with its bus numbers at 0x18-0x1A and one
// device below it: configuration cycles for its secondary bus reach that
// device as device 0; no other device and no bus below the secondary exist
// (there is no switch).
class PciRootPort : public PciFunction {
 public:
  static constexpr uint16_t kPrimaryBus = 0x18, kSecondaryBus = 0x19, kSubordinateBus = 0x1A;

  PciRootPort(uint16_t vendor, uint16_t device);

  void SetBuses(uint8_t primary, uint8_t secondary, uint8_t subordinate);
  uint8_t SecondaryBus() const { return Byte(kSecondaryBus); }
  // The device below the port, at function `function`; null removes it
  // (an empty slot).
  void AttachBelow(PciFunction* device, uint8_t function = 0) { below_[function] = device; }
  PciFunction* Below(uint8_t device, uint8_t function) const;

 private:
  std::map<uint8_t, PciFunction*> below_;
};

class PciExpressWindow : public MmioDevice {
 public:
  static constexpr uint64_t kDefaultBase = 0xF8000000;
  static constexpr uint64_t kSize = 0x4000000;  // 64 buses

  // Creates a window owned by the board and maps it at `base`.
  static PciExpressWindow& Install(Board& board, uint64_t base = kDefaultBase);

  // A function on bus 0; a root port among them also routes its secondary bus.
  void Attach(uint8_t device, uint8_t function, PciFunction& f);
  void AttachRootPort(uint8_t device, uint8_t function, PciRootPort& port);

  uint64_t MmioRead(uint64_t offset, uint8_t width) override;
  void MmioWrite(uint64_t offset, uint8_t width, uint64_t value) override;
  // Refuses a write no function answers (the driver's would go nowhere).
  void MmioSetup(uint64_t offset, uint8_t width, uint64_t value) override;

 private:
  PciFunction* Find(uint8_t bus, uint8_t device, uint8_t function) const;

  std::map<uint16_t, PciFunction*> bus0_;  // device << 3 | function
  std::vector<PciRootPort*> rootPorts_;
};

// The USB controller's mailbox at 0xE0-0xFF. A transfer is two phases, each
// two words written to 0xF8 and 0xFC and handed over by writing bit 1 of the
// control byte 0xE0; bit 1 then reads set until the controller has taken
// them. After the second phase it runs the command: 0x10440 reads a 32-bit
// internal register and answers two result words (first an acknowledgement
// holding the register word, then the value), 0x10423 writes one and answers
// nothing. A waiting result shows as bit 0 of 0xE0 and in 0xF0 (low word)
// and 0xF4 (high word); writing 0xE0 with bit 0 set takes it, and the next
// result follows. The controller acts on a phase as soon as it is handed
// over; `latency` only delays what the status shows.
class UsbController : public PciFunction {
 public:
  static constexpr uint16_t kControl = 0xE0, kResult = 0xF0, kResultHigh = 0xF4, kWord0 = 0xF8, kWord1 = 0xFC;
  static constexpr uint8_t kResultReady = 0x01, kBusy = 0x02;
  static constexpr uint32_t kCommandRead = 0x10440, kCommandWrite = 0x10423;

  enum class Mode {
    Normal,
    StuckBusy,     // bit 1 always set: nothing handed over is ever taken
    NeverAnswers,  // takes and runs every transfer, but no result ever shows
  };

  struct Command {
    uint32_t Code;
    uint32_t Register;
    uint32_t Data;
    bool operator==(const Command&) const = default;
  };

  UsbController(uint16_t vendor, uint16_t device);

  void SetMode(Mode mode) { mode_ = mode; }
  // Status reads for which a handed-over phase still shows busy (the first
  // result of a read shows once the phase is taken), and for which each
  // further result waits after the one before was taken.
  void SetLatency(uint32_t polls) { latency_ = polls; }

  uint32_t Register(uint32_t reg) const;
  void SetRegister(uint32_t reg, uint32_t value) { registers_[reg] = value; }

  // Every command run, in order.
  const std::vector<Command>& Commands() const { return commands_; }
  // Hand-overs while busy and takes with no result waiting: a driver that
  // keeps the protocol makes none.
  uint32_t ProtocolErrors() const { return protocolErrors_; }
  uint32_t StatusReads() const { return statusReads_; }

  uint32_t ConfigRead(uint16_t offset, uint8_t width) override;
  void ConfigWrite(uint16_t offset, uint8_t width, uint32_t value) override;
  // The mailbox at 0xE0-0xFF runs commands and answers from its own state:
  // a board sets that up through the controller's mode, latency and
  // registers, not by writing the mailbox.
  void ConfigSetup(uint16_t offset, uint8_t width, uint32_t value) override;

 private:
  struct Result {
    uint32_t Low;
    uint32_t High;
  };
  uint8_t Status();
  bool ResultShows() const;
  void HandOver();
  void Take();

  Mode mode_ = Mode::Normal;
  uint32_t latency_ = 0;
  uint32_t busyPolls_ = 0;
  uint32_t resultPolls_ = 0;
  bool secondPhase_ = false;
  Command pending_{};
  std::deque<Result> results_;
  std::map<uint32_t, uint32_t> registers_;
  std::vector<Command> commands_;
  uint32_t protocolErrors_ = 0;
  uint32_t statusReads_ = 0;
};

// The default board's USB path: the window at 0xF8000000, root port 0:1D.2
// with the controller on bus `bus` below it. Tests find each part with
// board.Device<T>().
void InstallUsbControllerPath(Board& board, uint8_t bus);

}  // namespace sim
