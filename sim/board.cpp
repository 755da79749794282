/*
 * Wires up a bare board and fills the callback table that carries a driver's port, MSR, CPUID and
 * memory accesses to its devices.
 */
#include "sim/board.h"

namespace sim {

namespace {
Board& Of(void* context) { return *static_cast<Board*>(context); }
}  // namespace

Board::Board() {
  memory_.AddRam(0, 0x100000);
  ports_.Attach(0x70, 0x73, cmos_);
  // The table holds this board's own address, so a copied table would still reach this board. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  ops_.Context = this;
  ops_.PortIn = [](void* c, uint16_t port, uint8_t width) { return Of(c).Ports().Read(port, width); };
  ops_.PortOut = [](void* c, uint16_t port, uint8_t width, uint32_t value) { Of(c).Ports().Write(port, width, value); };
  ops_.ReadMsr = [](void* c, uint32_t msr) { return Of(c).Cpu().ReadMsr(msr); };
  ops_.WriteMsr = [](void* c, uint32_t msr, uint64_t value) { Of(c).Cpu().WriteMsr(msr, value); };
  ops_.Cpuid = [](void* c, uint32_t leaf, uint32_t subleaf, uint32_t out[4]) { Of(c).Cpu().Cpuid(leaf, subleaf, out); };
  ops_.MemRead = [](void* c, uint64_t address, uint8_t width) { return Of(c).Memory().Read(address, width); };
  ops_.MemWrite = [](void* c, uint64_t address, uint8_t width, uint64_t value) {
    Of(c).Memory().Write(address, width, value);
  };
}

}  // namespace sim
