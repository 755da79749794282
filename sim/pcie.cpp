/*
 * Turns memory accesses in the configuration window into reads and writes of one function's
 * configuration bytes, and runs the USB controller's mailbox on top of them. An offset is split
 * into bus, device, function and register, Find picks the function, and the virtual Config methods
 * do the rest, which is how the controller's overrides see its mailbox registers. Writes to the
 * control byte move the mailbox on, and status reads count down its delays. Functions are held by
 * plain pointers, so they must outlive the window.
 */
#include "sim/pcie.h"

#include <string>

#include <memory>

#include "sim/board.h"

namespace sim {

namespace {
// A shift by 64 is undefined in C++, so width 8 gets its own case; width 2 gives (1 << 16) - 1 =
// 0xFFFF.
uint64_t AllOnes(uint8_t width) { return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1; }

// Identification registers, which configuration writes cannot change.
bool ReadOnly(uint16_t offset) { return offset < 0x04 || (offset >= 0x08 && offset < 0x0C) || offset == 0x0E; }
}  // namespace

PciFunction::PciFunction(uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t headerType) {
  bytes_[kVendorId] = static_cast<uint8_t>(vendor);
  bytes_[kVendorId + 1] = static_cast<uint8_t>(vendor >> 8);
  bytes_[kDeviceId] = static_cast<uint8_t>(device);
  bytes_[kDeviceId + 1] = static_cast<uint8_t>(device >> 8);
  for (int i = 0; i < 3; ++i) bytes_[kClassCode + i] = static_cast<uint8_t>(classCode >> (8 * i));
  bytes_[kHeaderType] = headerType;
}

uint32_t PciFunction::ConfigRead(uint16_t offset, uint8_t width) {
  uint32_t value = 0;
  for (uint8_t i = 0; i < width && i < 4; ++i)
    value |= static_cast<uint32_t>(offset + i < 4096 ? bytes_[offset + i] : 0xFF) << (8 * i);
  return value;
}

void PciFunction::ConfigWrite(uint16_t offset, uint8_t width, uint32_t value) {
  for (uint8_t i = 0; i < width && i < 4; ++i) {
    const uint16_t at = static_cast<uint16_t>(offset + i);
    // Read-only bytes are skipped one by one: a 4-byte write at 0x0C changes 0x0C, 0x0D and 0x0F
    // but leaves the header type at 0x0E.
    if (at < 4096 && !ReadOnly(at)) bytes_[at] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void PciFunction::ConfigSetup(uint16_t offset, uint8_t width, uint32_t value) {
  if (offset + width > 4096) throw SetupRefused("the write runs past the function's 4 KiB configuration space");
  for (uint8_t i = 0; i < width && i < 4; ++i)
    bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

PciRootPort::PciRootPort(uint16_t vendor, uint16_t device) : PciFunction(vendor, device, 0x060400, 0x01) {}

// These are ordinary writable bytes that Find reads afresh on each lookup, so a driver that
// rewrites 0x19 moves the device below to another bus.
void PciRootPort::SetBuses(uint8_t primary, uint8_t secondary, uint8_t subordinate) {
  SetByte(kPrimaryBus, primary);
  SetByte(kSecondaryBus, secondary);
  SetByte(kSubordinateBus, subordinate);
}

// A link has one device on it, device 0.
PciFunction* PciRootPort::Below(uint8_t device, uint8_t function) const {
  if (device != 0) return nullptr;
  auto it = below_.find(function);
  return it == below_.end() ? nullptr : it->second;
}

PciExpressWindow& PciExpressWindow::Install(Board& board, uint64_t base) {
  auto& window = board.Own(std::make_unique<PciExpressWindow>());
  board.Memory().AttachDevice(base, kSize, window);
  return window;
}

void PciExpressWindow::Attach(uint8_t device, uint8_t function, PciFunction& f) {
  bus0_[static_cast<uint16_t>(device << 3 | function)] = &f;
}

void PciExpressWindow::AttachRootPort(uint8_t device, uint8_t function, PciRootPort& port) {
  Attach(device, function, port);
  rootPorts_.push_back(&port);
}

PciFunction* PciExpressWindow::Find(uint8_t bus, uint8_t device, uint8_t function) const {
  if (bus == 0) {
    auto it = bus0_.find(static_cast<uint16_t>(device << 3 | function));
    return it == bus0_.end() ? nullptr : it->second;
  }
  // The first port with a matching secondary bus decides, even if nothing sits below it. A port
  // whose buses were never set has 0 there, which cannot match since bus 0 was handled above.
  for (PciRootPort* port : rootPorts_)
    if (port->SecondaryBus() == bus) return port->Below(device, function);
  return nullptr;
}

uint64_t PciExpressWindow::MmioRead(uint64_t offset, uint8_t width) {
  // Offset 0xEA018 is bus 0, device 0x1D, function 2, register 0x018.
  const auto bus = static_cast<uint8_t>(offset >> 20), device = static_cast<uint8_t>(offset >> 15 & 0x1F),
             function = static_cast<uint8_t>(offset >> 12 & 0x7);
  const auto reg = static_cast<uint16_t>(offset & 0xFFF);
  PciFunction* f = Find(bus, device, function);
  if (!f) return AllOnes(width);
  if (width == 8)
    return f->ConfigRead(reg, 4) | static_cast<uint64_t>(f->ConfigRead(static_cast<uint16_t>(reg + 4), 4)) << 32;
  return f->ConfigRead(reg, width);
}

void PciExpressWindow::MmioWrite(uint64_t offset, uint8_t width, uint64_t value) {
  const auto bus = static_cast<uint8_t>(offset >> 20), device = static_cast<uint8_t>(offset >> 15 & 0x1F),
             function = static_cast<uint8_t>(offset >> 12 & 0x7);
  const auto reg = static_cast<uint16_t>(offset & 0xFFF);
  PciFunction* f = Find(bus, device, function);
  if (!f) return;
  f->ConfigWrite(reg, width >= 4 ? 4 : width, static_cast<uint32_t>(value));
  if (width == 8) f->ConfigWrite(static_cast<uint16_t>(reg + 4), 4, static_cast<uint32_t>(value >> 32));
}

void PciExpressWindow::MmioSetup(uint64_t offset, uint8_t width, uint64_t value) {
  const auto bus = static_cast<uint8_t>(offset >> 20), device = static_cast<uint8_t>(offset >> 15 & 0x1F),
             function = static_cast<uint8_t>(offset >> 12 & 0x7);
  const auto reg = static_cast<uint16_t>(offset & 0xFFF);
  PciFunction* f = Find(bus, device, function);
  if (!f)
    throw SetupRefused("no PCI function answers at " + std::to_string(bus) + ":" + std::to_string(device) + "." +
                       std::to_string(function) + " on this board");
  f->ConfigSetup(reg, width >= 4 ? 4 : width, static_cast<uint32_t>(value));
  if (width == 8) f->ConfigSetup(static_cast<uint16_t>(reg + 4), 4, static_cast<uint32_t>(value >> 32));
}

UsbController::UsbController(uint16_t vendor, uint16_t device) : PciFunction(vendor, device, 0x0C0330, 0x00) {}

uint32_t UsbController::Register(uint32_t reg) const {
  auto it = registers_.find(reg);
  return it == registers_.end() ? 0 : it->second;
}

// Looks without counting: both counters go down in Status, so with a latency set, a driver that
// reads the result without polling 0xE0 keeps getting 0.
bool UsbController::ResultShows() const {
  return mode_ != Mode::NeverAnswers && busyPolls_ == 0 && resultPolls_ == 0 && !results_.empty();
}

// Polling is what passes time: the busy delay runs out first, then the delay of a queued result.
// With latency 2, a hand-over is followed by two busy reads, and the third can show a result.
uint8_t UsbController::Status() {
  ++statusReads_;
  if (mode_ == Mode::StuckBusy) return kBusy;
  if (busyPolls_ > 0) {
    --busyPolls_;
    return kBusy;
  }
  if (mode_ == Mode::NeverAnswers || results_.empty()) return 0;
  if (resultPolls_ > 0) {
    --resultPolls_;
    return 0;
  }
  return kResultReady;
}

void UsbController::HandOver() {
  // A phase handed over while busy is dropped and secondPhase_ stays put, so the driver has to
  // hand the same phase over again.
  if (mode_ == Mode::StuckBusy || busyPolls_ > 0) {
    ++protocolErrors_;
    return;
  }
  busyPolls_ = latency_;
  const uint32_t word0 = PciFunction::ConfigRead(kWord0, 4), word1 = PciFunction::ConfigRead(kWord1, 4);
  // Phase one carries the command code and register, phase two the data in its first word; its
  // second word is ignored. Writing 5 to register 0xF3D0 is 0x10423 and 0xF3D0, then 5.
  if (!secondPhase_) {
    pending_ = {word0, word1, 0};
    secondPhase_ = true;
    return;
  }
  pending_.Data = word0;
  secondPhase_ = false;
  commands_.push_back(pending_);
  if (pending_.Code == kCommandRead) {
    results_.push_back({pending_.Register, pending_.Code});
    // The value is captured now, so a later register write does not change an answer still queued.
    results_.push_back({Register(pending_.Register), 0});
    // Clears the delay the last Take left behind, so the busy delay alone holds back a first
    // result.
    resultPolls_ = 0;
  } else if (pending_.Code == kCommandWrite) {
    registers_[pending_.Register] = pending_.Data;
  }
}

void UsbController::Take() {
  if (!ResultShows()) {
    ++protocolErrors_;
    return;
  }
  results_.pop_front();
  resultPolls_ = latency_;
}

uint32_t UsbController::ConfigRead(uint16_t offset, uint8_t width) {
  if (offset == kControl) return Status();
  if (offset == kResult && width == 4) return ResultShows() ? results_.front().Low : 0;
  if (offset == kResultHigh && width == 4) return ResultShows() ? results_.front().High : 0;
  return PciFunction::ConfigRead(offset, width);
}

void UsbController::ConfigWrite(uint16_t offset, uint8_t width, uint32_t value) {
  if (offset != kControl) return PciFunction::ConfigWrite(offset, width, value);
  // Taking comes first so that writing 3 can do both: HandOver restarts the busy delay, and with a
  // latency set the take would then find no result showing and count as an error.
  if (value & kResultReady) Take();
  if (value & kBusy) HandOver();
}

void UsbController::ConfigSetup(uint16_t offset, uint8_t width, uint32_t value) {
  // Tests for overlap, not just the start: 4 bytes at 0xDE reach 0xE1 and are refused, while 4
  // bytes at 0xDC end at 0xDF and pass.
  if (offset + width > kControl && offset < 0x100)
    throw SetupRefused("0xE0-0xFF of the USB controller is its mailbox: set the controller under [usb]");
  PciFunction::ConfigSetup(offset, width, value);
}

// `bus` must be 1 to 63: Find looks for bus 0 among the window's own functions, and the window
// spans 64 buses.
void InstallUsbControllerPath(Board& board, uint8_t bus) {
  PciExpressWindow* found = board.FindDevice<PciExpressWindow>();
  auto& window = found ? *found : PciExpressWindow::Install(board);
  auto& port = board.Own(std::make_unique<PciRootPort>(0x8086, 0xA292));
  port.SetBuses(0, bus, bus);
  window.AttachRootPort(0x1D, 2, port);
  auto& controller = board.Own(std::make_unique<UsbController>(0x1A1B, 0x3242));
  // Battery charging off; the register's other bits are the controller's own.
  controller.SetRegister(0xF3D0, 0x00C8A010);
  port.AttachBelow(&controller);
}

}  // namespace sim
