// Every item's Get and Set with edge values, every flag combination and
// null and one-word blocks, on boards that lack what items rely on: no
// embedded controller, one that takes bytes but never answers, an
// overclocking mailbox that never finishes, no setup variables. No call may
// crash, write a variable byte outside what it may reach, keep a pool
// buffer, call a firmware service the driver does not use, exceed its access
// bound or write an EC byte back after its read timed out; a status is one
// of the four; a Get that could not read its variable, or a Set that could
// not store the value, must not report success; and no Get reports success
// with a value read from a device that did not answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/item.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/image.h"
#include "sim/oc_mailbox.h"
#include "tests/call_checks.h"
#include "tests/fixture.h"

namespace {

// Classes whose Get or Set succeeds without the variable field their row
// names: the value lives in the embedded controller or nowhere, or the Get
// reports a constant whatever the field holds.
struct VariableUse {
  std::string_view ClassName;
  bool GetReads, SetStores;
};
constexpr VariableUse kVariableUnused[] = {
    {"OcSettingItem", false, false},         {"DramVoltageItem", false, false},
    {"VrmOptionItem", false, false},         {"VrmFixedFrequencyItem", false, false},
    {"CustomRatioItem", false, true},
};

// Whether the call's success needs the row's variable.
bool NeedsVariable(const HostSlot& slot, bool set) {
  if (!slot.VariableName) return false;
  for (const VariableUse& use : kVariableUnused)
    if (slot.ClassName && use.ClassName == slot.ClassName) return set ? use.SetStores : use.GetReads;
  return true;
}

struct FaultyBoard {
  const char* Name;
  void (*Break)(sim::Board& board);
  bool MailboxStuck = false;
};

void PrintTo(const FaultyBoard& b, std::ostream* os) { *os << b.Name; }

void RemoveSetupVariables(sim::Board& board) {
  for (const sim::SetupVariableInfo& v : sim::kSetupVariables) board.Variables().Remove(sim::Utf16(v.Name), *v.Guid);
}

constexpr FaultyBoard kBoards[] = {
    {"EcAbsent",
     [](sim::Board& b) { b.Device<sim::EmbeddedController>().SetMode(sim::EmbeddedController::Mode::Absent); }},
    {"EcNeverReady",
     [](sim::Board& b) { b.Device<sim::EmbeddedController>().SetMode(sim::EmbeddedController::Mode::NeverReady); }},
    {"MailboxStuck", [](sim::Board& b) { b.Device<sim::OverclockingMailbox>().SetStuck(true); }, true},
    {"NoVariables", RemoveSetupVariables},
};

std::string HexId(uint32_t id) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08X", id);
  return text;
}

enum class BlockKind { None, OneWord };

// The block a call gets: none, one word, or the item's stated room.
size_t BlockWords(const HostSlot& slot, bool set, BlockKind kind) {
  if (const test::BlockRoom* room = set ? nullptr : test::GetBlockRoom(slot))
    return kind == BlockKind::None && room->TakesNull ? 0 : room->Words;
  return kind == BlockKind::None ? 0 : 1;
}

class FaultMatrix : public ::testing::TestWithParam<FaultyBoard> {};

TEST_P(FaultMatrix, EveryItemGetAndSetStaysWithinItsBounds) {
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  GetParam().Break(board);
  const bool noVariables = GetParam().Break == RemoveSetupVariables;
  sim::DriverImage image(board);
  ASSERT_EQ(image.Start(), EFI_SUCCESS);
  const HostExports& exports = image.Exports();
  test::CallChecker checker(board, exports);
  uint64_t worst = 0;
  std::string worstCall;

  for (uint32_t i = 0; i < exports.SlotCount; ++i) {
    const HostSlot& slot = exports.Slots[i];
    BoardItem* item = *slot.Slot;
    if (!item) continue;
    const ItemDescriptor d = test::DescriptorOf(item);
    for (const bool set : {false, true})
      for (const uint32_t value : {0u, 1u, d.Default, d.Max, 0xFFFFFFFFu})
        for (uint32_t flags = 0; flags < 4; ++flags)
          for (const BlockKind kind : {BlockKind::None, BlockKind::OneWord}) {
            std::vector<uint32_t> block(BlockWords(slot, set, kind), 0);
            ItemRequest request = {};
            request.Value = value;
            request.Flags = flags;
            if (!block.empty()) {
              request.Block = block.data();
              request.BlockSize = static_cast<uint32_t>(4 * block.size());
            }
            checker.Before();
            if (set)
              item->Set(request);
            else
              item->Get(request);
            std::vector<std::string> faults = checker.After(&slot);
            if (!set)
              for (std::string& fault : checker.GetFaults(request.Status, GetParam().MailboxStuck))
                faults.push_back(std::move(fault));
            if (checker.Accesses() > worst) {
              worst = checker.Accesses();
              worstCall = std::string(set ? "Set " : "Get ") + HexId(slot.Id);
            }
            const std::string call = std::string(set ? "Set" : "Get") + " " + HexId(slot.Id) + " " +
                                     std::to_string(value) + " flags=" + std::to_string(flags) +
                                     (kind == BlockKind::None ? " no block" : " one-word block");
            for (const std::string& fault : faults) ADD_FAILURE() << call << " (" << slot.ClassName << "): " << fault;
            EXPECT_TRUE(request.Status == StatusFailed || request.Status == StatusOk ||
                        request.Status == StatusUnsupported || request.Status == StatusOkDefault)
                << call << " (" << slot.ClassName << ") status " << request.Status;
            if (noVariables && NeedsVariable(slot, set) && (!set || (flags & StoreFlag))) {
              EXPECT_TRUE(request.Status != StatusOk && request.Status != StatusOkDefault)
                  << call << " (" << slot.ClassName << ") succeeds without its variable";
            }
          }
  }
  RecordProperty("WorstCall", worstCall + ", " + std::to_string(worst) + " accesses");
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultMatrix, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<FaultyBoard>& info) { return std::string(info.param.Name); });

}  // namespace
