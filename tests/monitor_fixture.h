// Hardware-monitor tests: a freshly loaded driver on the default board, and
// the accesses a sensor reading makes, written as window reads and
// embedded-controller transactions and expanded to the port trace a
// controller that answers at once produces.
#pragma once

#include <optional>

#include <string>
#include <vector>

#include "sim/ec.h"
#include "sim/hwm.h"
#include "tests/fixture.h"

namespace test {

inline constexpr ItemId kIsExtFanCardExist = 0x06060050;

struct HwOp {
  enum Kind { Window, EcIn, EcOut } Kind;
  uint8_t Address;  // window register or controller address
  uint8_t Value;    // byte read (seeded before the reading) or written
};

inline HwOp Window(uint8_t index, uint8_t value) { return {HwOp::Window, index, value}; }
inline HwOp EcIn(uint8_t address, uint8_t value) { return {HwOp::EcIn, address, value}; }
inline HwOp EcOut(uint8_t address, uint8_t value) { return {HwOp::EcOut, address, value}; }

inline std::vector<sim::Access> PortTrace(const std::vector<HwOp>& ops) {
  using sim::PortIn;
  using sim::PortOut;
  std::vector<sim::Access> trace;
  auto add = [&trace](std::initializer_list<sim::Access> accesses) { trace.insert(trace.end(), accesses); };
  for (const HwOp& op : ops) {
    switch (op.Kind) {
      case HwOp::Window:
        add({PortIn(static_cast<uint16_t>(0x0A00 + op.Address), op.Value)});
        break;
      case HwOp::EcIn:  // command, address, then the result once OBF is set
        add({PortIn(0x66, 0x00), PortOut(0x66, 0x80), PortIn(0x66, 0x00), PortIn(0x66, 0x00),
             PortOut(0x62, op.Address), PortIn(0x66, 0x01), PortIn(0x66, 0x01), PortIn(0x62, op.Value)});
        break;
      case HwOp::EcOut:  // command, address, data, each byte taken before the next
        add({PortIn(0x66, 0x00), PortOut(0x66, 0x81), PortIn(0x66, 0x00), PortIn(0x66, 0x00),
             PortOut(0x62, op.Address), PortIn(0x66, 0x00), PortIn(0x66, 0x00), PortOut(0x62, op.Value),
             PortIn(0x66, 0x00)});
        break;
    }
  }
  return trace;
}

inline sim::Access FirmwareCall(const std::string& call) { return {sim::AccessKind::Firmware, 0, 0, 0, call}; }

// The firmware calls of one successful read of the 16-byte "EXTFanCard".
inline std::vector<sim::Access> ExtFanCardRead() {
  return {FirmwareCall("AllocatePool(type 4, 65536) -> EFI_SUCCESS"),
          FirmwareCall("GetVariable(EXTFanCard, size 65536) -> EFI_SUCCESS, size 16"),
          FirmwareCall("FreePool -> EFI_SUCCESS")};
}

inline std::vector<sim::Access> Concat(std::vector<sim::Access> a, const std::vector<sim::Access>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MonitorTest : public DriverTest {
 protected:
  sim::HardwareMonitorWindow& Window() { return board.Device<sim::HardwareMonitorWindow>(); }
  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }

  // Puts every byte the ops read where they read it (controller page 0).
  // A controller byte read after the reading selects a fan (0x43) is
  // seeded in that fan's bank.
  void Seed(const std::vector<HwOp>& ops) {
    std::optional<uint8_t> fan;
    for (const HwOp& op : ops) {
      if (op.Kind == HwOp::Window) Window().Set(op.Address, op.Value);
      if (op.Kind == HwOp::EcOut && op.Address == sim::EmbeddedController::kFanSelect) fan = op.Value;
      if (op.Kind == HwOp::EcIn && fan && sim::EmbeddedController::IsFanRegister(0, op.Address))
        Ec().SetFanRam(*fan, op.Address, op.Value);
      else if (op.Kind == HwOp::EcIn)
        Ec().SetRam(0, op.Address, op.Value);
    }
  }

  // Byte 0 of "EXTFanCard", which says whether the card is fitted.
  void SetCardByte(uint8_t value) {
    auto data = board.Variables().Find(u"EXTFanCard", sim::kSetupVariableGuid)->Data;
    data[0] = value;
    board.Variables().Seed(u"EXTFanCard", sim::kSetupVariableGuid, sim::kSetupAttributes, data);
  }

  std::vector<sim::Access> Since(size_t mark) { return board.Trace().Since(mark); }
  size_t Mark() { return board.Trace().Mark(); }
};

}  // namespace test
