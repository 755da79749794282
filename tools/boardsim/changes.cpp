// The change recorder: byte-wise differences of variables, EC RAM and CMOS,
// and the MSR and MMIO writes in the order the driver made them.
#include "tools/boardsim/changes.h"

#include "hw/ec_map.h"
#include "sim/ec.h"

namespace boardsim {

namespace {

// The controller's three pages. The page select behind every page's address
// 0xFF is kept in page 0's slot only, so a page left selected shows once.
EcRam CaptureEcRam(sim::Board& board) {
  const auto* ec = board.FindDevice<sim::EmbeddedController>();
  if (!ec) return {};
  EcRam ram(ec->Pages().begin(), ec->Pages().end());
  ram[0][EcPageSelect] = ec->Page();
  return ram;
}

void DiffVariable(const std::string& name, const std::vector<uint8_t>* before, const std::vector<uint8_t>* after,
                  std::vector<VariableChange>& out) {
  const size_t oldSize = before ? before->size() : 0;
  const size_t newSize = after ? after->size() : 0;
  for (size_t i = 0; i < std::max(oldSize, newSize); ++i) {
    std::optional<uint8_t> was, is;
    if (i < oldSize) was = (*before)[i];
    if (i < newSize) is = (*after)[i];
    if (was != is) out.push_back({name, i, was, is});
  }
}

}  // namespace

ChangeRecorder::ChangeRecorder(sim::Board& board)
    : board_(board),
      variables_(board.Variables().All()),
      ec_(CaptureEcRam(board)),
      cmos_(board.Cmos().Bytes()),
      msrWrites_(board.Cpu().MsrWrites().size()),
      memoryWrites_(board.Memory().Writes().size()),
      portReads_(board.Ports().Reads()),
      portWrites_(board.Ports().Writes()) {}

Changes ChangeRecorder::Collect() const {
  Changes changes;

  const auto& now = board_.Variables().All();
  for (const auto& [key, variable] : variables_) {
    auto it = now.find(key);
    DiffVariable(sim::NameText(key.Name.c_str()), &variable.Data, it == now.end() ? nullptr : &it->second.Data,
                 changes.Variables);
  }
  for (const auto& [key, variable] : now)
    if (!variables_.count(key))
      DiffVariable(sim::NameText(key.Name.c_str()), nullptr, &variable.Data, changes.Variables);

  const EcRam ec = CaptureEcRam(board_);
  for (size_t page = 0; page < std::min(ec.size(), ec_.size()); ++page)
    for (size_t address = 0; address < 256; ++address)
      if (ec[page][address] != ec_[page][address])
        changes.Ec.push_back(
            {static_cast<uint8_t>(page), static_cast<uint8_t>(address), ec_[page][address], ec[page][address]});

  for (size_t index = 0; index < 256; ++index)
    if (board_.Cmos().Byte(static_cast<uint8_t>(index)) != cmos_[index])
      changes.Cmos.push_back(
          {static_cast<uint8_t>(index), cmos_[index], board_.Cmos().Byte(static_cast<uint8_t>(index))});

  const auto& msrs = board_.Cpu().MsrWrites();
  for (size_t i = msrWrites_; i < msrs.size(); ++i) changes.MsrWrites.push_back({msrs[i].Msr, msrs[i].Value});

  const auto& writes = board_.Memory().Writes();
  for (size_t i = memoryWrites_; i < writes.size(); ++i)
    changes.MmioWrites.push_back({writes[i].Address, writes[i].Width, writes[i].Value});

  changes.PortReads = board_.Ports().Reads() - portReads_;
  changes.PortWrites = board_.Ports().Writes() - portWrites_;
  return changes;
}

}  // namespace boardsim
