// The board-file reader: one small applier per section, each checking its
// keys and values and naming the line of anything it cannot use, and setting
// what it reads on the board's own devices.
#include "sim/board_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "sim/acpi.h"
#include "sim/board_file_reader.h"
#include "sim/default_board.h"
#include "sim/ec.h"
#include "sim/hpet.h"
#include "sim/hwm.h"
#include "sim/oc_mailbox.h"
#include "sim/pcie.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"

namespace sim {

namespace {

using namespace board_file;

// The section appliers.

// The overclocking mailbox behind MSR 0x150: how long a command runs,
// whether it ever finishes, and what each parameter answers.
void ReadMailbox(const Reader& r, const toml::node& node) {
  auto& mailbox = DeviceFor<OverclockingMailbox>(r, node, "cpu.mailbox", "overclocking mailbox");
  for (auto&& [key, value] : TableOf(r, node, "[cpu.mailbox]")) {
    if (key == "busy_reads") {
      mailbox.SetBusyReads(static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[cpu.mailbox] busy_reads")));
    } else if (key == "stuck") {
      mailbox.SetStuck(Flag(r, value, "[cpu.mailbox] stuck"));
    } else if (key == "capabilities" || key == "values") {
      const std::string what = "[cpu.mailbox] " + std::string(key.str());
      for (const auto& [parameter, word] : NumberTable(r, value, what, what, "parameter", 0xFF, 0xFFFFFFFF)) {
        if (key == "capabilities")
          mailbox.SetCapabilities(static_cast<uint8_t>(parameter), static_cast<uint32_t>(word));
        else
          mailbox.SetValue(static_cast<uint8_t>(parameter), static_cast<uint32_t>(word));
      }
    } else {
      UnknownKey(r, key, "[cpu.mailbox]");
    }
  }
}

void ReadCpu(const Reader& r, const toml::node& node) {
  for (auto&& [key, value] : TableOf(r, node, "[cpu]")) {
    if (key == "signature") {
      r.board.Cpu().SetSignature(static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[cpu] signature")));
    } else if (key == "brand") {
      const auto* brand = value.as_string();
      if (!brand) r.Fail(value.source(), "[cpu] brand must be a string");
      if (brand->get().size() > 48)
        r.Fail(value.source(), "[cpu] brand is " + std::to_string(brand->get().size()) +
                                   " characters long (the brand string holds 48)");
      r.board.Cpu().SetBrand(brand->get());
    } else if (key == "mailbox") {
      ReadMailbox(r, value);
    } else if (key == "msr") {
      // A register a device answers would never read what the table holds.
      const auto notDevice = [&](const toml::key& msrKey, uint64_t msr) {
        if (r.board.Cpu().IsDeviceMsr(static_cast<uint32_t>(msr)))
          r.Fail(msrKey.source(), "[cpu.msr] " + Hex(msr) +
                                      " is the overclocking mailbox, which answers for itself: set it under [cpu.mailbox]");
      };
      for (const auto& [msr, word] :
           NumberTable(r, value, "[cpu.msr]", "[cpu.msr]", "MSR", 0xFFFFFFFF, UINT64_MAX, notDevice))
        r.board.Cpu().SetMsr(static_cast<uint32_t>(msr), word);
    } else {
      UnknownKey(r, key, "[cpu]");
    }
  }
}

void ReadHwm(const Reader& r, const toml::node& node) {
  auto& window = DeviceFor<HardwareMonitorWindow>(r, node, "hwm", "hardware-monitor window");
  for (const auto& [index, byte] : ByteTable(r, node, "[hwm]", "index", 0xFF))
    window.Set(static_cast<uint8_t>(index), byte);
}

constexpr std::pair<std::string_view, EmbeddedController::Mode> kEcModes[] = {
    {"normal", EmbeddedController::Mode::Normal},
    {"absent", EmbeddedController::Mode::Absent},
    {"stuck", EmbeddedController::Mode::StuckBusy},
    {"slow", EmbeddedController::Mode::Slow},
    {"never_ready", EmbeddedController::Mode::NeverReady},
    {"early_result", EmbeddedController::Mode::EarlyResult},
};

// What an absent controller leaves of the bytes a file gives it.
constexpr const char* kNoController = "[ec] mode = \"absent\" leaves no controller to hold it";

// One RAM page. Address 0xFF is the page select, one register behind every
// page, so a page has no byte of its own there.
void ReadEcPage(const Reader& r, EmbeddedController& ec, uint8_t page, const toml::node& node, bool absent) {
  const std::string section = "[ec.page" + std::to_string(page) + "]";
  const auto pageByte = [&](const toml::key& key, uint64_t address) {
    if (absent) ReachesNoDevice(r, key, section + " " + Hex(address), kNoController);
    if (address == 0xFF)
      r.Fail(key.source(), section + " 0xFF: address 0xFF selects the page and holds no byte of a page");
    if (EmbeddedController::IsFanRegister(page, static_cast<uint8_t>(address)))
      r.Fail(key.source(), section + " " + Hex(address) +
                               " is a fan's register (0x44-0x5A, one bank per fan code): write it under [ec.fan.CODE]");
  };
  for (const auto& [address, byte] : ByteTable(r, node, section, "address", 0xFF, pageByte))
    ec.SetRam(page, static_cast<uint8_t>(address), byte);
}

// Page 0's 0x44-0x5A of each fan code, whichever fan 0x43 selects.
void ReadEcFans(const Reader& r, EmbeddedController& ec, const toml::node& node, bool absent) {
  for (auto&& [code, registers] : TableOf(r, node, "[ec.fan]")) {
    const auto fan = static_cast<uint8_t>(NumberKey(r, code, 0xFF, "[ec.fan] fan code"));
    const std::string section = "[ec.fan." + std::string(code.str()) + "]";
    const auto fanByte = [&](const toml::key& key, uint64_t address) {
      if (absent) ReachesNoDevice(r, key, section + " " + Hex(address), kNoController);
      if (!EmbeddedController::IsFanRegister(0, static_cast<uint8_t>(address)))
        r.Fail(key.source(), section + " " + Hex(address) + " is not a fan's register (0x44-0x5A): write it under [ec.page0]");
    };
    for (const auto& [address, byte] : ByteTable(r, registers, section, "address", 0xFF, fanByte))
      ec.SetFanRam(fan, static_cast<uint8_t>(address), byte);
  }
}

void ReadEc(const Reader& r, const toml::node& node) {
  constexpr std::string_view kPages[] = {"page0", "page1", "page2"};
  auto& ec = DeviceFor<EmbeddedController>(r, node, "ec", "embedded controller");
  const toml::table& table = TableOf(r, node, "[ec]");
  // Read first: an absent controller refuses the bytes of its pages.
  const toml::node* modeNode = table.get("mode");
  std::optional<EmbeddedController::Mode> mode;
  if (modeNode) mode = Choice(r, *modeNode, kEcModes, "[ec] mode");
  const bool absent = mode == EmbeddedController::Mode::Absent;
  const toml::node* pollsNode = nullptr;
  uint32_t polls = 0;
  for (auto&& [key, value] : table) {
    if (key == "polls") {
      pollsNode = &value;
      polls = static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[ec] polls"));
    } else if (auto page = std::find(std::begin(kPages), std::end(kPages), key.str()); page != std::end(kPages)) {
      ReadEcPage(r, ec, static_cast<uint8_t>(page - std::begin(kPages)), value, absent);
    } else if (key == "fan") {
      ReadEcFans(r, ec, value, absent);
    } else if (key != "mode") {
      UnknownKey(r, key, "[ec]");
    }
  }
  const bool slow = mode == EmbeddedController::Mode::Slow;
  const bool early = mode == EmbeddedController::Mode::EarlyResult;
  if (pollsNode && !slow && !early)
    r.Fail(pollsNode->source(), "[ec] polls needs mode = \"slow\" or \"early_result\"");
  if (slow && !pollsNode)
    r.Fail(modeNode->source(),
           "[ec] mode = \"slow\" needs polls = N, the status reads each byte keeps the controller busy");
  if (mode) ec.SetMode(*mode, polls);
}

// The HPET block the ACPI table names: its period, whether its counter
// moves, or no block there at all.
void ReadHpet(const Reader& r, const toml::node& node) {
  auto& hpet = DeviceFor<Hpet>(r, node, "hpet", "HPET");
  const toml::table& table = TableOf(r, node, "[hpet]");
  for (auto&& [key, value] : table) {
    if (key == "period") {
      hpet.SetPeriod(static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[hpet] period")));
    } else if (key == "running") {
      if (!Flag(r, value, "[hpet] running")) hpet.Stop();
    } else if (key == "ticks_per_access") {
      hpet.SetTicksPerAccess(NumberValue(r, value, 0xFFFFFFFF, "[hpet] ticks_per_access"));
    } else if (key == "absent") {
      if (!Flag(r, value, "[hpet] absent")) continue;
      for (auto&& [other, unused] : table)
        if (other != "absent") r.Fail(other.source(), "[hpet] absent = true takes no other keys");
      r.board.Memory().DetachDevice(hpet.Base());
    } else {
      UnknownKey(r, key, "[hpet]");
    }
  }
}

// The firmware's ACPI tables, written again as a faulty firmware leaves them.
void ReadAcpi(const Reader& r, const toml::node& node) {
  static constexpr std::pair<std::string_view, AcpiFault> kFaults[] = {
      {"none", AcpiFault::None},           {"no_rsdp", AcpiFault::NoRsdp},
      {"short_rsdt", AcpiFault::ShortRsdt}, {"huge_rsdt", AcpiFault::HugeRsdt},
      {"zero_entry", AcpiFault::ZeroEntry}, {"no_hpet_table", AcpiFault::NoHpetTable},
  };
  for (auto&& [key, value] : TableOf(r, node, "[acpi]")) {
    if (key != "fault") UnknownKey(r, key, "[acpi]");
    AcpiLayout layout;
    layout.Fault = Choice(r, value, kFaults, "[acpi] fault");
    InstallAcpiTables(r.board, layout);
  }
}

// The controller's internal register that battery charging lives in.
constexpr uint32_t kUsbChargingRegister = 0xF3D0;

// The USB controller below root port 0:1D.2: the bus the port gives it, the
// internal register that holds battery charging, and its mailbox's manner.
void ReadUsb(const Reader& r, const toml::node& node) {
  enum class UsbMode { Normal, Stuck, NeverAnswers, Slow, Absent };
  static constexpr std::pair<std::string_view, UsbMode> kModes[] = {
      {"normal", UsbMode::Normal}, {"stuck", UsbMode::Stuck}, {"never_answers", UsbMode::NeverAnswers},
      {"slow", UsbMode::Slow},     {"absent", UsbMode::Absent},
  };
  auto& port = DeviceFor<PciRootPort>(r, node, "usb", "root port 0:1D.2");
  auto& controller = DeviceFor<UsbController>(r, node, "usb", "USB controller");
  const toml::table& table = TableOf(r, node, "[usb]");
  // Read first: with no device below the port, the keys that set it up reach nothing.
  const toml::node* modeNode = table.get("mode");
  std::optional<UsbMode> mode;
  if (modeNode) mode = Choice(r, *modeNode, kModes, "[usb] mode");
  constexpr const char* kNoDevice = "[usb] mode = \"absent\" leaves no device below the port";
  const toml::node* latencyNode = nullptr;
  for (auto&& [key, value] : table) {
    if (mode == UsbMode::Absent && (key == "bus" || key == "word"))
      ReachesNoDevice(r, key, "[usb] " + std::string(key.str()), kNoDevice);
    if (key == "latency") {
      latencyNode = &value;
      controller.SetLatency(static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[usb] latency")));
    } else if (key == "bus") {
      const auto bus = static_cast<uint8_t>(NumberValue(r, value, 0xFF, "[usb] bus"));
      port.SetBuses(0, bus, bus);
    } else if (key == "word") {
      controller.SetRegister(kUsbChargingRegister,
                             static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[usb] word")));
    } else if (key != "mode") {
      UnknownKey(r, key, "[usb]");
    }
  }
  if (latencyNode && mode != UsbMode::Slow) r.Fail(latencyNode->source(), "[usb] latency needs mode = \"slow\"");
  if (mode == UsbMode::Slow && !latencyNode)
    r.Fail(modeNode->source(), "[usb] mode = \"slow\" needs latency = N, the status reads each phase shows busy");
  if (mode == UsbMode::Stuck) controller.SetMode(UsbController::Mode::StuckBusy);
  if (mode == UsbMode::NeverAnswers) controller.SetMode(UsbController::Mode::NeverAnswers);
  if (mode == UsbMode::Absent) port.AttachBelow(nullptr);
}

void ReadCmos(const Reader& r, const toml::node& node) {
  for (const auto& [index, byte] : ByteTable(r, node, "[cmos]", "index", 0xFF))
    r.board.Cmos().SetByte(static_cast<uint8_t>(index), byte);
}

// Register 0x4E of every bank is the one bank select, not a byte of a bank;
// the device keeps it apart, and the file may set it like any other.
void ReadSuperIoBanks(const Reader& r, const toml::node& node) {
  auto& monitor = DeviceFor<SioHardwareMonitor>(r, node, "superio.hwm", "Super I/O hardware-monitor banks");
  for (auto&& [bank, registers] : TableOf(r, node, "[superio.hwm]")) {
    const auto number = static_cast<uint8_t>(NumberKey(r, bank, 0x0F, "[superio.hwm] bank"));
    const std::string section = "[superio.hwm." + std::string(bank.str()) + "]";
    for (const auto& [reg, byte] : ByteTable(r, registers, section, "register", 0xFF))
      monitor.SetRegister(number, static_cast<uint8_t>(reg), byte);
  }
}

// Registers below 0x30 are the chip's own, whatever the selected device;
// from 0x30 up they belong to a logical device.
void ReadSuperIo(const Reader& r, const toml::node& node) {
  // Looked up only for its own registers: the banks are a device of their own.
  const auto chip = [&]() -> SuperIo& { return DeviceFor<SuperIo>(r, node, "superio", "Super I/O chip"); };
  for (auto&& [key, value] : TableOf(r, node, "[superio]")) {
    if (key == "ldn") {
      for (auto&& [ldn, registers] : TableOf(r, value, "[superio.ldn]")) {
        const auto device = static_cast<uint8_t>(NumberKey(r, ldn, 0xFF, "[superio.ldn] logical device"));
        const std::string section = "[superio.ldn." + std::string(ldn.str()) + "]";
        const auto deviceRegister = [&](const toml::key& regKey, uint64_t reg) {
          if (reg < SuperIo::kFirstDeviceRegister)
            r.Fail(regKey.source(), section + " " + Hex(reg) +
                                        " is one of the chip's own registers (below 0x30): write it under [superio]");
        };
        for (const auto& [reg, byte] : ByteTable(r, registers, section, "register", 0xFF, deviceRegister))
          chip().SetRegister(device, static_cast<uint8_t>(reg), byte);
      }
    } else if (key == "hwm") {
      ReadSuperIoBanks(r, value);
    } else {
      const uint64_t reg = NumberKey(r, key, 0xFF, "[superio] configuration register");
      if (reg >= SuperIo::kFirstDeviceRegister)
        r.Fail(key.source(), "[superio] " + Hex(reg) +
                                 " is a logical device's register (0x30 and up): write it under [superio.ldn.N]");
      chip().SetRegister(0, static_cast<uint8_t>(reg),
                       static_cast<uint8_t>(NumberValue(r, value, 0xFF, "[superio] " + Hex(reg))));
    }
  }
}

// One set-up write of a [memory] value, `Offset` bytes past its address.
struct MemoryWrite {
  uint64_t Offset;
  uint8_t Width;
  uint64_t Value;
};

// An array or a string is bytes one by one; a number is one write of the
// fewest of 1, 2, 4 or 8 bytes that hold it, so a device register takes it
// whole.
std::vector<MemoryWrite> MemoryWrites(const Reader& r, const toml::node& value, const std::string& what) {
  std::vector<MemoryWrite> writes;
  if (const auto* array = value.as_array()) {
    for (const toml::node& byte : *array) writes.push_back({writes.size(), 1, NumberValue(r, byte, 0xFF, what + " byte")});
  } else if (value.is_string()) {
    for (char c : value.as_string()->get()) writes.push_back({writes.size(), 1, static_cast<uint8_t>(c)});
  } else {
    const uint64_t number = NumberValue(r, value, UINT64_MAX, what);
    const uint8_t width = number <= 0xFF ? 1 : number <= 0xFFFF ? 2 : number <= 0xFFFFFFFF ? 4 : 8;
    writes.push_back({0, width, number});
  }
  return writes;
}

void ReadMemory(const Reader& r, const toml::node& node) {
  for (auto&& [key, value] : TableOf(r, node, "[memory]")) {
    const uint64_t address = NumberKey(r, key, UINT64_MAX, "[memory] address");
    const std::vector<MemoryWrite> writes = MemoryWrites(r, value, "[memory] " + Hex(address));
    if (writes.empty()) r.Fail(key.source(), "[memory] " + Hex(address) + " writes nothing: give it a byte at least");
    if (address + writes.back().Offset + writes.back().Width - 1 < address)
      r.Fail(key.source(), "[memory] " + Hex(address) + " runs past the top of memory");
    try {
      for (const MemoryWrite& w : writes) r.board.Memory().Setup(address + w.Offset, w.Width, w.Value);
    } catch (const std::out_of_range&) {
      r.Fail(key.source(), "[memory] " + Hex(address) + " is neither RAM nor a device's registers on this board");
    } catch (const SetupRefused& e) {
      r.Fail(key.source(), "[memory] " + Hex(address) + ": " + e.what());
    }
  }
}

// Large enough for any setup variable and for a test of one that will not
// fit the driver's 64 KiB buffer; small enough to keep a typo from eating memory.
constexpr uint64_t kMaxVariableSize = 0x100000;

void ReadVariable(const Reader& r, const toml::key& nameKey, const toml::node& node) {
  const std::string section = "[variables." + std::string(nameKey.str()) + "]";
  const std::string name(nameKey.str());
  // Every key is ASCII by now; a NUL would end the name the driver asks for.
  if (name.find('\0') != std::string::npos)
    r.Fail(nameKey.source(), "[variables]: a variable name holds no NUL");
  const std::u16string name16 = Utf16(name);

  std::optional<EFI_GUID> guid;
  std::optional<uint32_t> attributes;
  std::optional<uint64_t> size;
  const toml::table* bytes = nullptr;
  const toml::key* setting = nullptr;  // the first key that absent = true cannot take
  const toml::node* absentNode = nullptr;
  bool absent = false;
  const toml::table& table = TableOf(r, node, section);
  for (auto&& [key, value] : table) {
    if (!setting && key != "guid" && key != "absent") setting = &key;
    if (key == "guid") {
      const auto* text = value.as_string();
      if (text) guid = ParseGuid(text->get());
      if (!guid)
        r.Fail(value.source(), section + " guid must be a string like \"ec87d643-eba4-4bb5-a1e5-3f3e36b20da9\"");
    } else if (key == "attributes") {
      attributes = static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, section + " attributes"));
    } else if (key == "size") {
      size = NumberValue(r, value, kMaxVariableSize, section + " size");
      if (*size == 0) r.Fail(value.source(), section + " size must not be 0 (a variable holds at least one byte)");
    } else if (key == "bytes") {
      bytes = &TableOf(r, value, section + " bytes");
    } else if (key == "absent") {
      absentNode = &value;
      absent = Flag(r, value, section + " absent");
    } else {
      UnknownKey(r, key, section);
    }
  }

  // The board's variable of this name (and GUID, when the file gives one).
  const VariableKey* existing = nullptr;
  const Variable* existingData = nullptr;
  for (const auto& [key, variable] : r.board.Variables().All()) {
    if (key.Name != name16 || (guid && std::memcmp(&key.Guid, &*guid, sizeof(EFI_GUID)) != 0)) continue;
    if (existing) r.Fail(table.source(), section + ": the board has several variables of this name; give the guid");
    existing = &key;
    existingData = &variable;
  }

  if (absent) {
    if (setting) r.Fail(setting->source(), section + ": absent = true takes no other keys but guid");
    if (!existing) r.Fail(absentNode->source(), section + ": the board has no such variable to remove");
    r.board.Variables().Remove(existing->Name, existing->Guid);
    return;
  }

  if (!guid && !existing) r.Fail(table.source(), section + ": a variable the board does not have needs a guid");
  if (!size && existingData) size = existingData->Data.size();
  const auto withinSize = [&](const toml::key& key, uint64_t offset) {
    if (size && offset >= *size)
      r.Fail(key.source(), section + ": byte " + Hex(offset) + " lies past the variable's size " + Hex(*size));
  };
  const std::map<uint64_t, uint64_t> data =
      bytes ? NumberTable(r, *bytes, section + " bytes", section + " byte", "offset", kMaxVariableSize - 1, 0xFF,
                          withinSize)
            : std::map<uint64_t, uint64_t>{};
  if (!size) {
    // A new variable ends just past its last byte.
    if (data.empty()) r.Fail(table.source(), section + ": a new variable needs a size or bytes");
    size = data.rbegin()->first + 1;
  }

  std::vector<uint8_t> content(*size, 0);
  for (const auto& [offset, byte] : data) content[offset] = static_cast<uint8_t>(byte);
  const EFI_GUID vendor = guid ? *guid : existing->Guid;
  const uint32_t attrs = attributes ? *attributes : existingData ? existingData->Attributes : kSetupAttributes;
  if (existing) r.board.Variables().Remove(existing->Name, existing->Guid);
  r.board.Variables().Seed(name16, vendor, attrs, std::move(content));
}

void ReadVariables(const Reader& r, const toml::node& node) {
  for (auto&& [name, variable] : TableOf(r, node, "[variables]")) ReadVariable(r, name, variable);
}

using SectionReader = void (*)(const Reader&, const toml::node&);

struct Section {
  std::string_view Name;
  SectionReader Read;
};

// Applied in this order, whatever the file's: [acpi] writes the tables
// anew, so [memory] comes after it.
constexpr Section kSections[] = {
    {"cpu", ReadCpu},     {"hwm", ReadHwm},       {"ec", ReadEc},         {"cmos", ReadCmos},
    {"superio", ReadSuperIo}, {"acpi", ReadAcpi}, {"hpet", ReadHpet},     {"usb", ReadUsb},
    {"memory", ReadMemory},   {"variables", ReadVariables},
};

const char* FileKind(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "a directory";
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::character: return "a character device";
    default: return "a special file";
  }
}

}  // namespace

void ApplyBoardDescription(Board& board, std::string_view text, const std::string& source) {
  CheckBeforeParsing(text, source);
  toml::table document;
  try {
    document = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    throw BoardFileError(source + ":" + std::to_string(e.source().begin.line) + ":" +
                         std::to_string(e.source().begin.column) + ": not valid TOML: " + std::string(e.description()));
  }
  const Reader reader{board, source};
  CheckEscapes(reader, document);
  for (auto&& [key, node] : document) {
    const std::string_view name = key.str();
    const auto section =
        std::find_if(std::begin(kSections), std::end(kSections), [&](const Section& s) { return name == s.Name; });
    if (section == std::end(kSections)) {
      std::string known;
      for (const Section& s : kSections) known += (known.empty() ? "[" : ", [") + std::string(s.Name) + "]";
      // A typo such as "mode = 1" above every header is a key, not a section.
      reader.Fail(key.source(), (node.is_table() ? "unknown section [" + std::string(name) + "]"
                                                 : "unknown key '" + std::string(name) + "' above every section") +
                                    " (sections: " + known + ")");
    }
  }
  for (const Section& section : kSections)
    if (const toml::node* node = document.get(section.Name)) section.Read(reader, *node);
}

void ApplyBoardFile(Board& board, const std::string& path) {
  // A directory would read as an empty file and a FIFO would block the
  // read: only a regular file (or a link to one) is a board file.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status))
    throw BoardFileError(path + ": cannot read the board file: " + (error ? error.message() : "no such file"));
  if (!std::filesystem::is_regular_file(status))
    throw BoardFileError(path + ": cannot read the board file: " + FileKind(status.type()) + ", not a regular file");
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) CheckSize(size, path);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw BoardFileError(path + ": cannot read the board file: " + std::generic_category().message(errno));
  // One byte past the cap is enough to refuse a file that grew since.
  std::string text(kMaxBoardFileSize + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  ApplyBoardDescription(board, text, path);
}

}  // namespace sim
