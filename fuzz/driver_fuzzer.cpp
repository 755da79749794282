// The driver on a fuzzed board under libFuzzer: the input chooses the setup
// variables (absent, resized, patched), the embedded controller's mode,
// whether the overclocking mailbox is stuck, CMOS bytes, processor
// registers, whether the HPET can be found and a sequence of protocol and
// item calls, run on a freshly loaded image. After DriverEntry and after
// every call the checks of tests/call_checks.h must hold, and no Get may
// report success with a value read from a device that did not answer; a
// fault aborts with its message.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/item.h"
#include "core/protocol.h"
#include "sim/acpi.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/hpet.h"
#include "sim/image.h"
#include "sim/oc_mailbox.h"
#include "tests/call_checks.h"

namespace {

constexpr size_t kMaxCalls = 24;
constexpr size_t kMaxBlockWords = 24;
constexpr uint32_t kMsrs[] = {0x35, 0xCE, 0x194};  // the registers the driver reads besides the mailbox
constexpr uint32_t kSignatures[] = {0x000506E8, 0x000906E9, 0x000A0671, 0x000906EA};
constexpr uint32_t kEdgeValues[] = {0, 1, 2, 0xFF, 0x100, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

// The loaded copy's coverage, added after each input to the counters
// libFuzzer reads besides its own (fuzz/image_coverage.cpp says why).
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t gImageCounters[1 << 16];

void AddImageCoverage(const sim::DriverImage& image) {
  using Counters = void (*)(uint8_t**, uint8_t**);
  const auto counters = reinterpret_cast<Counters>(image.FindSymbol("TorvaneImageCounters"));
  if (!counters) return;
  uint8_t *start = nullptr, *stop = nullptr;
  counters(&start, &stop);
  const size_t count = static_cast<size_t>(stop - start);
  if (count > sizeof(gImageCounters)) {
    std::fprintf(stderr, "the image has %zu coverage counters, more than the %zu kept\n", count,
                 sizeof(gImageCounters));
    std::abort();
  }
  for (size_t i = 0; i < count; ++i) gImageCounters[i] |= start[i];
}

[[noreturn]] void Fail(const std::string& where, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) std::fprintf(stderr, "%s: %s\n", where.c_str(), fault.c_str());
  std::abort();
}

// Whether the board's overclocking mailbox never finishes a command.
bool BreakBoard(sim::Board& board, FuzzedDataProvider& in) {
  for (const sim::SetupVariableInfo& v : sim::kSetupVariables) {
    const std::u16string name = sim::Utf16(v.Name);
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: break;
      case 1: board.Variables().Remove(name, *v.Guid); break;
      default: {
        const sim::Variable* old = board.Variables().Find(name, *v.Guid);
        std::vector<uint8_t> data = old ? old->Data : std::vector<uint8_t>(v.Size, 0);
        if (in.ConsumeBool()) data.resize(in.ConsumeIntegralInRange<size_t>(0, 2 * v.Size));
        for (int n = in.ConsumeIntegralInRange(0, 6); n > 0 && !data.empty(); --n)
          data[in.ConsumeIntegralInRange<size_t>(0, data.size() - 1)] = in.ConsumeIntegral<uint8_t>();
        board.Variables().Seed(name, *v.Guid, in.ConsumeBool() ? sim::kSetupAttributes : 3, data);
      }
    }
  }
  auto& ec = board.Device<sim::EmbeddedController>();
  using Mode = sim::EmbeddedController::Mode;
  const Mode modes[] = {Mode::Normal, Mode::Absent, Mode::StuckBusy, Mode::Slow, Mode::NeverReady, Mode::EarlyResult};
  ec.SetMode(in.PickValueInArray(modes), in.ConsumeIntegralInRange<uint32_t>(0, 40));
  const bool mailboxStuck = in.ConsumeBool();
  board.Device<sim::OverclockingMailbox>().SetStuck(mailboxStuck);
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    const auto page = in.ConsumeIntegralInRange<uint8_t>(0, 2);
    ec.SetRam(page, in.ConsumeIntegralInRange<uint8_t>(0, 0xFE), in.ConsumeIntegral<uint8_t>());
  }
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n)
    board.Cmos().SetByte(in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
    board.Cpu().SetMsr(in.PickValueInArray(kMsrs), in.ConsumeIntegral<uint64_t>());
  // The clock the DRAM-voltage wait needs: found, unfindable, or stopped.
  const sim::AcpiLayout acpi;
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: break;
    case 1: board.Memory().Poke64(acpi.Rsdp, 0); break;
    case 2: board.Memory().Poke32(acpi.Hpet() + 44, 0); break;
    default: board.Device<sim::Hpet>().Stop();
  }
  if (in.ConsumeBool())
    board.Cpu().SetSignature(in.ConsumeBool() ? in.PickValueInArray(kSignatures) : in.ConsumeIntegral<uint32_t>());
  return mailboxStuck;
}

uint32_t Value(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.PickValueInArray(kEdgeValues) : in.ConsumeIntegral<uint32_t>();
}

// One item call through its slot, with a block the item can take: Gets that
// write their block whatever its size get at least their stated room.
// Returns the status of a Get that was made.
std::optional<uint32_t> CallItem(const HostSlot& slot, FuzzedDataProvider& in) {
  BoardItem* item = *slot.Slot;
  if (!item) return std::nullopt;
  const bool set = in.ConsumeBool();
  size_t words = in.ConsumeIntegralInRange<size_t>(0, kMaxBlockWords);
  if (const test::BlockRoom* room = set ? nullptr : test::GetBlockRoom(slot))
    if (words < room->Words && (words > 0 || !room->TakesNull)) words = room->Words;
  std::vector<uint32_t> block(words);
  for (uint32_t& word : block) word = Value(in);
  ItemRequest request = {};
  request.Value = Value(in);
  request.Flags = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  if (words) {
    request.Block = block.data();
    request.BlockSize = in.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(4 * words));
  }
  if (set) {
    item->Set(request);
    return std::nullopt;
  }
  item->Get(request);
  return request.Status;
}

void CallProtocol(BoardItemProtocol& protocol, FuzzedDataProvider& in) {
  const auto code = in.ConsumeIntegral<uint16_t>();
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: protocol.GetTemperature(code); break;
    case 1: protocol.GetVoltage(code); break;
    case 2: protocol.GetFanSpeed(code); break;
    case 3: protocol.SetTurboProfile(Value(in)); break;
    case 4: {
      uint8_t supported = 0;
      protocol.GetTurboProfile(&supported);
      break;
    }
    default: protocol.EchoByte(static_cast<uint8_t>(code));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sim::SetUnexpectedCallHandler([](const std::string&) {});  // the checks report them
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  FuzzedDataProvider in(data, size);
  const bool mailboxStuck = BreakBoard(board, in);

  sim::DriverImage image(board);
  const HostExports& exports = image.Exports();
  test::CallChecker checker(board, exports);
  checker.Before();
  image.Start();
  // DriverEntry builds 176 items; only its pool and firmware use are checked.
  std::vector<std::string> faults;
  for (const std::string& fault : checker.After(nullptr))
    if (fault.find("accesses") == std::string::npos) faults.push_back(fault);
  if (!faults.empty()) Fail("DriverEntry", faults);

  auto* protocol = static_cast<BoardItemProtocol*>(board.Firmware().FindInterface(ProtocolGuid));
  for (size_t n = 0; n < kMaxCalls && in.remaining_bytes() > 0; ++n) {
    const bool itemCall = !protocol || in.ConsumeBool();
    const HostSlot* slot =
        itemCall ? &exports.Slots[in.ConsumeIntegralInRange<uint32_t>(0, exports.SlotCount - 1)] : nullptr;
    checker.Before();
    std::optional<uint32_t> getStatus;
    if (slot)
      getStatus = CallItem(*slot, in);
    else
      CallProtocol(*protocol, in);
    faults = checker.After(slot);
    if (getStatus)
      for (std::string& fault : checker.GetFaults(*getStatus, mailboxStuck)) faults.push_back(std::move(fault));
    if (faults.empty()) continue;
    char where[48];
    std::snprintf(where, sizeof(where), "call %zu (%s 0x%08X)", n, slot ? "item" : "protocol", slot ? slot->Id : 0);
    Fail(where, faults);
  }
  AddImageCoverage(image);
  return 0;
}
