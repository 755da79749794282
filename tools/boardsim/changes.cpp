// The change recorder: byte-wise differences of variables, EC RAM and its
// fan banks, CMOS, the Super I/O chip and its hardware-monitor banks, and the
// MSR and MMIO writes in the order the driver made them.
#include "tools/boardsim/changes.h"

#include <algorithm>

#include "hw/ec_map.h"
#include "sim/ec.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"

namespace boardsim {

namespace {

// Finds what changed on a simulated board between two moments by copying its state twice and
// comparing the copies byte by byte. The ChangeRecorder constructor takes the first copy and notes
// the lengths of the write logs and the port totals; Collect takes the second and lets the Diff
// functions append to the lists in Changes. A byte that was changed and then restored does not
// show, while the MSR and memory logs give every entry recorded since, in order. Collect leaves
// the snapshot as it is, so repeated calls all compare with the same start.
BoardState Capture(sim::Board& board) {
  BoardState state;
  state.Variables = board.Variables().All();
  // The page select behind every page's address 0xFF is kept in page 0's
  // slot only, so a page left selected shows once.
  if (const auto* ec = board.FindDevice<sim::EmbeddedController>()) {
    // Without a controller EcPages stays empty, and DiffEc then has no page to compare.
    state.EcPages.assign(ec->Pages().begin(), ec->Pages().end());
    state.EcPages[0][EcPageSelect] = ec->Page();
    state.EcFans = ec->FanBanks();
  }
  state.Cmos = board.Cmos().Bytes();
  if (const auto* chip = board.FindDevice<sim::SuperIo>()) {
    state.SuperIoGlobal = chip->GlobalRegisters();
    state.SuperIoDevices = chip->DeviceRegisters();
  }
  if (const auto* monitor = board.FindDevice<sim::SioHardwareMonitor>()) {
    state.HwmBanks = monitor->Banks();
    state.HwmBankSelect = monitor->BankSelect();
  }
  return state;
}

void DiffVariable(const std::string& name, const std::vector<uint8_t>* before, const std::vector<uint8_t>* after,
                  std::vector<VariableChange>& out) {
  // A null vector means the variable does not exist and counts as size 0, so creation and deletion
  // appear as bytes coming from or going to none. A variable without data leaves no entry either
  // way.
  const size_t oldSize = before ? before->size() : 0;
  const size_t newSize = after ? after->size() : 0;
  for (size_t i = 0; i < std::max(oldSize, newSize); ++i) {
    std::optional<uint8_t> was, is;
    if (i < oldSize) was = (*before)[i];
    if (i < newSize) is = (*after)[i];
    // An empty optional differs from one holding 0, so an appended zero byte is reported. From {1,
    // 2} to {1, 3, 4} gives offset 1 as 2 to 3 and offset 2 as none to 4.
    if (was != is) out.push_back({name, i, was, is});
  }
}

// Each key of either map, its array in each (zeros where a map lacks it).
template <class Key, class Array, class Visit>
void ForEachPair(const std::map<Key, Array>& before, const std::map<Key, Array>& after, Visit visit) {
  // The map's operator[] zero-fills both arrays of a new pair, which is what supplies the zeros
  // for a side without the key.
  std::map<Key, std::pair<Array, Array>> pairs;
  for (const auto& [key, bytes] : before) pairs[key].first = bytes;
  for (const auto& [key, bytes] : after) pairs[key].second = bytes;
  for (const auto& [key, both] : pairs) visit(key, both.first, both.second);
}

// In address order; page 0's banked addresses fan by fan.
void DiffEc(const BoardState& was, const BoardState& is, Changes& changes) {
  using Ec = sim::EmbeddedController;
  // Pairs the banks up front because the loops below go by address first and by fan second, the
  // reverse of what ForEachPair offers.
  std::map<uint8_t, std::pair<std::array<uint8_t, Ec::kFanBankSize>, std::array<uint8_t, Ec::kFanBankSize>>> fans;
  for (const auto& [fan, bytes] : was.EcFans) fans[fan].first = bytes;
  for (const auto& [fan, bytes] : is.EcFans) fans[fan].second = bytes;
  // The smaller page count keeps both lookups in range, also when one snapshot has no controller.
  for (size_t page = 0; page < std::min(was.EcPages.size(), is.EcPages.size()); ++page)
    for (size_t address = 0; address < 256; ++address) {
      // The loop counters are wider than a byte since a uint8_t could not reach the end value 256;
      // the records store these narrowed copies.
      const auto p = static_cast<uint8_t>(page), a = static_cast<uint8_t>(address);
      if (Ec::IsFanRegister(p, a)) {
        // For a banked address the banks are compared and the page's own byte is ignored. One
        // address can therefore give several entries, one for each fan whose byte differs.
        const size_t i = a - Ec::kFirstFanRegister;
        for (const auto& [fan, both] : fans)
          if (both.first[i] != both.second[i]) changes.Ec.push_back({p, a, both.first[i], both.second[i], fan});
      } else if (was.EcPages[page][address] != is.EcPages[page][address]) {
        changes.Ec.push_back({p, a, was.EcPages[page][address], is.EcPages[page][address], std::nullopt});
      }
    }
}

void DiffSuperIo(const BoardState& was, const BoardState& is, Changes& changes) {
  if (was.SuperIoGlobal && is.SuperIoGlobal)
    for (size_t reg = 0; reg < was.SuperIoGlobal->size(); ++reg)
      if ((*was.SuperIoGlobal)[reg] != (*is.SuperIoGlobal)[reg])
        changes.SuperIo.push_back(
            {std::nullopt, static_cast<uint8_t>(reg), (*was.SuperIoGlobal)[reg], (*is.SuperIoGlobal)[reg]});
  ForEachPair(was.SuperIoDevices, is.SuperIoDevices, [&](uint8_t device, const auto& before, const auto& after) {
    // Lower registers belong to the chip as a whole and were compared above; starting at 0 here
    // would bring them in again for each device.
    for (size_t reg = sim::SuperIo::kFirstDeviceRegister; reg < before.size(); ++reg)
      if (before[reg] != after[reg]) changes.SuperIo.push_back({device, static_cast<uint8_t>(reg), before[reg], after[reg]});
  });
  // Leaves the whole function, so comparisons that do not need the monitor have to stand before
  // this line.
  if (!was.HwmBanks || !is.HwmBanks) return;
  if (was.HwmBankSelect != is.HwmBankSelect)
    changes.HwmBanks.push_back({std::nullopt, sim::SioHardwareMonitor::kBankSelect, was.HwmBankSelect, is.HwmBankSelect});
  for (size_t bank = 0; bank < was.HwmBanks->size(); ++bank)
    for (size_t reg = 0; reg < 256; ++reg) {
      const uint8_t before = (*was.HwmBanks)[bank][reg], after = (*is.HwmBanks)[bank][reg];
      if (before != after)
        changes.HwmBanks.push_back({static_cast<uint8_t>(bank), static_cast<uint8_t>(reg), before, after});
    }
}

}  // namespace

// Keeps a reference to the board, which must outlive the recorder. The snapshot, log lengths and
// port totals have to describe the same moment, so nothing may run on the board between them.
ChangeRecorder::ChangeRecorder(sim::Board& board)
    : board_(board),
      state_(Capture(board)),
      msrWrites_(board.Cpu().MsrWrites().size()),
      memoryWrites_(board.Memory().Writes().size()),
      portReads_(board.Ports().Reads()),
      portWrites_(board.Ports().Writes()) {}

Changes ChangeRecorder::Collect() const {
  Changes changes;
  const BoardState now = Capture(board_);

  // This pass finds changed and deleted variables. The next one takes only keys the snapshot
  // lacks, so no variable is reported twice.
  for (const auto& [key, variable] : state_.Variables) {
    auto it = now.Variables.find(key);
    DiffVariable(sim::NameText(key.Name.c_str()), &variable.Data,
                 it == now.Variables.end() ? nullptr : &it->second.Data, changes.Variables);
  }
  for (const auto& [key, variable] : now.Variables)
    if (!state_.Variables.count(key))
      DiffVariable(sim::NameText(key.Name.c_str()), nullptr, &variable.Data, changes.Variables);

  DiffEc(state_, now, changes);

  for (size_t index = 0; index < 256; ++index)
    if (now.Cmos[index] != state_.Cmos[index])
      changes.Cmos.push_back({static_cast<uint8_t>(index), state_.Cmos[index], now.Cmos[index]});

  DiffSuperIo(state_, now, changes);

  const auto& msrs = board_.Cpu().MsrWrites();
  // The old length is the index of the first new entry: with 3 writes at the snapshot and 5 now,
  // entries 3 and 4 are copied. This relies on the log only growing.
  for (size_t i = msrWrites_; i < msrs.size(); ++i) changes.MsrWrites.push_back({msrs[i].Msr, msrs[i].Value});

  const auto& writes = board_.Memory().Writes();
  for (size_t i = memoryWrites_; i < writes.size(); ++i)
    changes.MmioWrites.push_back({writes[i].Address, writes[i].Width, writes[i].Value});

  // The board's totals run on, so the difference is what happened since the snapshot.
  changes.PortReads = board_.Ports().Reads() - portReads_;
  changes.PortWrites = board_.Ports().Writes() - portWrites_;
  return changes;
}

}  // namespace boardsim
