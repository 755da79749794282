// Fan-control tests: a freshly loaded driver on the default board, with the
// fan controllers' devices at hand and the controller writes a call made.
#pragma once

#include <tuple>
#include <vector>

#include "sim/ec.h"
#include "sim/gpio.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"
#include "tests/fixture.h"

namespace test {

// An embedded-controller write: page, address, value.
using EcWriteOp = std::tuple<uint8_t, uint8_t, uint8_t>;

class FanTest : public DriverTest {
 protected:
  void SetUp() override { ASSERT_EQ(Start(), EFI_SUCCESS); }

  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }
  sim::SioHardwareMonitor& Hwm() { return board.Device<sim::SioHardwareMonitor>(); }
  sim::GpioPads& Pads() { return board.Device<sim::GpioPads>(); }
  sim::SuperIo& Sio() { return board.Device<sim::SuperIo>(); }

  // Forgets what the devices logged so far.
  void ClearLogs() {
    Ec().ClearLog();
    Hwm().ClearWrites();
    Pads().ClearWrites();
    Sio().ClearWrites();
  }

  std::vector<EcWriteOp> EcWrites() {
    std::vector<EcWriteOp> writes;
    for (const auto& t : Ec().Log())
      if (t.Command == 0x81) writes.emplace_back(t.Page, t.Address, t.Value);
    return writes;
  }

  static ItemRequest BlockRequest(void* block, uint32_t size, uint32_t value = 0) {
    ItemRequest request = {};
    request.Value = value;
    request.Block = block;
    request.BlockSize = size;
    return request;
  }
};

}  // namespace test
