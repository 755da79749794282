// Runs the driver on the described board and records each call's answer and
// board accesses.
#include "tools/boardsim/simulate.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/item.h"
#include "core/protocol.h"
#include "hw/ec_map.h"
#include "sim/board.h"
#include "sim/board_file.h"
#include "sim/default_board.h"
#include "sim/image.h"
#include "sim/sio_hwm.h"

namespace boardsim {

namespace {

// Room behind every request's Block: the largest block an item gives or
// takes is a few dozen bytes, and a Get writes its block without looking at
// BlockSize, so the room is generous.
constexpr size_t kBlockRoomWords = 1024;

const HostSlot* FindSlot(const HostExports& exports, uint32_t id) {
  for (uint32_t i = 0; i < exports.SlotCount; ++i)
    if (exports.Slots[i].Id == id) return &exports.Slots[i];
  return nullptr;
}

std::vector<Call> SurveyCalls(const HostExports& exports) {
  constexpr const char* kReaders[] = {"GetTemperature", "GetVoltage", "GetFanSpeed"};
  std::vector<std::string> texts;
  for (const Sensor& sensor : kSensors)
    texts.push_back(std::string(kReaders[static_cast<int>(sensor.Kind)]) + " " + Hex(sensor.Code, 4));
  texts.push_back("GetTurboProfile");
  for (uint32_t i = 0; i < exports.SlotCount; ++i) texts.push_back("Get " + Hex(exports.Slots[i].Id, 8));
  std::vector<Call> calls;
  for (const std::string& text : texts) calls.push_back(ParseCall(text));
  return calls;
}

// Takes the controller's ports in its place and notes where in the trace
// each transaction completed. The controller logs a transaction within the
// port access that completes it, so the trace's length at that moment places
// it exactly (the bus records a write before the device sees it, a read
// after).
class EcWatch : public sim::PortDevice {
 public:
  EcWatch(sim::Board& board, sim::EmbeddedController& ec) : trace_(board.Trace()), ec_(ec), logged_(ec.Log().size()) {
    for (const uint16_t port : {EcDataPort, EcCommandPort}) {
      board.Ports().Detach(port);
      board.Ports().Attach(port, port, *this);
    }
  }

  uint32_t PortRead(uint16_t port, uint8_t width) override {
    const uint32_t value = ec_.PortRead(port, width);
    Note(trace_.Mark() + 1);
    return value;
  }
  void PortWrite(uint16_t port, uint8_t width, uint32_t value) override {
    ec_.PortWrite(port, width, value);
    Note(trace_.Mark());
  }

  // The transactions completed by the accesses from trace position `mark` on.
  std::vector<EcTransaction> Since(size_t mark) const {
    std::vector<EcTransaction> since;
    for (const EcTransaction& t : completed_)
      if (t.After > mark) since.push_back({t.After - mark, t.Transaction});
    return since;
  }

 private:
  void Note(size_t position) {
    for (; logged_ < ec_.Log().size(); ++logged_) completed_.push_back({position, ec_.Log()[logged_]});
  }

  sim::Trace& trace_;
  sim::EmbeddedController& ec_;
  size_t logged_;
  std::vector<EcTransaction> completed_;  // `After` counts from the start of the trace
};

class Run {
 public:
  Run(sim::Board& board, sim::DriverImage& image, std::vector<std::unique_ptr<sim::DriverImage>>& copies)
      : board_(board), image_(image), copies_(copies) {}

  void Protocol(CallResult& result) {
    auto* protocol = static_cast<BoardItemProtocol*>(board_.Firmware().FindInterface(ProtocolGuid));
    if (!protocol) throw std::runtime_error("call \"" + result.Request.Text + "\": BoardItemProtocol is not installed");
    const Call& call = result.Request;
    const uint16_t code = static_cast<uint16_t>(call.Argument);
    if (const std::optional<SensorKind> kind = SensorKindOf(call.Op))
      if (const Sensor* sensor = FindSensor(*kind, code)) {
        const HostSlot* slot = FindSlot(image_.Exports(), sensor->ItemId);
        result.SensorBuilt = slot && *slot->Slot;
      }
    switch (call.Op) {
      case Operation::GetTemperature: result.Result = protocol->GetTemperature(code); break;
      case Operation::GetVoltage: result.Result = protocol->GetVoltage(code); break;
      case Operation::GetFanSpeed: result.Result = protocol->GetFanSpeed(code); break;
      case Operation::SetTurboProfile: protocol->SetTurboProfile(call.Argument); break;
      case Operation::EchoByte: result.Result = protocol->EchoByte(static_cast<uint8_t>(call.Argument)); break;
      default: {
        uint8_t supported = 0;
        protocol->GetTurboProfile(&supported);
        result.Result = supported;
      }
    }
  }

  // Through the item's slot, with a cleared request as every caller builds one.
  void Item(CallResult& result) {
    const Call& call = result.Request;
    const HostSlot& slot = *FindSlot(image_.Exports(), call.Argument);
    result.ItemId = slot.Id;
    result.ClassName = slot.ClassName ? slot.ClassName : "";
    BoardItem* item = *slot.Slot;
    if (!item) {
      result.SlotEmpty = true;
      return;
    }
    ItemDescriptor descriptor{};
    item->GetDescriptor(descriptor);
    if (descriptor.Name) result.ItemName = descriptor.Name;
    Descriptor& d = result.ItemDescriptor;
    d.Flags = descriptor.Flags;
    d.Default = descriptor.Default;
    d.Base = descriptor.Base;
    d.Step = descriptor.Step;
    d.Count = descriptor.Count;
    d.Min = descriptor.Min;
    d.Max = descriptor.Max;
    if (const char* const* options = descriptor.Options) {
      d.Options.emplace();
      for (uint32_t i = 0; i < descriptor.Count; ++i)
        d.Options->push_back(options[i] ? std::optional<std::string>(options[i]) : std::nullopt);
    }

    // At least as large as the BlockSize handed over, so an item that
    // trusts BlockSize never reads past it.
    std::vector<uint32_t> block = call.Block;
    const size_t sizeWords = (size_t{call.BlockSize.value_or(0)} + 3) / 4;
    block.resize(std::max({block.size(), kBlockRoomWords, sizeWords}), 0);
    ItemRequest request = {};
    request.Value = call.Value;
    request.Flags = call.Flags;
    request.Status = call.Status.value_or(0);
    request.Block = call.NullBlock ? nullptr : block.data();
    if (call.BlockSize)
      request.BlockSize = *call.BlockSize;
    else if (call.Op == Operation::Set)
      request.BlockSize = static_cast<uint32_t>(4 * call.Block.size());
    if (call.Op == Operation::Get)
      item->Get(request);
    else
      item->Set(request);
    result.Status = request.Status;
    result.Value = request.Value;
    result.BlockSize = request.BlockSize;
    if (call.NullBlock) return;
    // The words given, or as far as the item wrote: BlockSize, or its last
    // changed word (a list's terminator lies past BlockSize).
    size_t shown = std::max(call.Block.size(), std::min<size_t>(request.BlockSize / 4, block.size()));
    for (size_t i = shown; i < block.size(); ++i)
      if (block[i] != 0) shown = i + 1;
    result.Block.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(shown));
  }

  void Load(CallResult& result) {
    copies_.push_back(std::make_unique<sim::DriverImage>(board_));
    result.LoadStatus = copies_.back()->Start();
  }

 private:
  sim::Board& board_;
  sim::DriverImage& image_;
  std::vector<std::unique_ptr<sim::DriverImage>>& copies_;
};

}  // namespace

Outcome Simulate(const Options& options) {
  Outcome outcome;
  sim::Board board;
  sim::ConfigureDefaultBoard(board);
  outcome.Board = options.BoardFile ? *options.BoardFile : "built-in default board";
  if (options.BoardFile) sim::ApplyBoardFile(board, *options.BoardFile);

  // The first copy is the driver under test; Load calls add more, which
  // live as long as the board.
  std::vector<std::unique_ptr<sim::DriverImage>> copies;
  copies.push_back(std::make_unique<sim::DriverImage>(board));
  sim::DriverImage& image = *copies.front();

  outcome.Survey = options.Calls.empty();
  const std::vector<Call> calls = outcome.Survey ? SurveyCalls(image.Exports()) : options.Calls;
  for (const Call& call : calls)
    if (IsItemCall(call.Op) && !FindSlot(image.Exports(), call.Argument))
      throw UsageError("call \"" + call.Text + "\": unknown ItemId " + Hex(call.Argument, 8) +
                       " (no catalogue row carries it)");

  board.Trace().SetEnabled(options.Trace);
  EcWatch* watch = nullptr;
  if (auto* controller = board.FindDevice<sim::EmbeddedController>(); controller && options.Trace)
    watch = &board.Own(std::make_unique<EcWatch>(board, *controller));
  const auto* monitor = board.FindDevice<sim::SioHardwareMonitor>();
  const auto* ec = board.FindDevice<sim::EmbeddedController>();
  // Where a trace begins: its first access, the monitor bank and the EC fan
  // selected then.
  auto traceStart = [&] {
    return TraceLog{{}, {}, monitor ? monitor->Bank() : uint8_t{0}, ec ? ec->Ram(0, EcFanSelect) : uint8_t{0}};
  };
  auto traceSince = [&](size_t mark, TraceLog log) {
    log.Accesses = board.Trace().Since(mark);
    if (watch) log.Ec = watch->Since(mark);
    return log;
  };

  // What DriverEntry changed, apart from what the calls change after it.
  const ChangeRecorder entryRecorder(board);
  size_t mark = board.Trace().Mark();
  TraceLog start = traceStart();
  outcome.EntryStatus = image.Start();
  outcome.EntryTrace = traceSince(mark, start);
  outcome.EntryChanges = entryRecorder.Collect();
  const ChangeRecorder recorder(board);

  Run run(board, image, copies);
  for (const Call& call : calls) {
    CallResult& result = outcome.Calls.emplace_back();
    result.Request = call;
    const ChangeRecorder callRecorder(board);
    mark = board.Trace().Mark();
    start = traceStart();
    if (call.Op == Operation::Load)
      run.Load(result);
    else if (IsItemCall(call.Op))
      run.Item(result);
    else
      run.Protocol(result);
    result.Trace = traceSince(mark, start);
    result.CallChanges = callRecorder.Collect();
  }

  outcome.Instances = board.Firmware().CountInstances(ProtocolGuid);
  outcome.BoardChanges = recorder.Collect();
  outcome.UnexpectedCalls = board.Firmware().UnexpectedCalls();
  return outcome;
}

}  // namespace boardsim
