// The board-file reader: one small applier per section, each checking its
// keys and values and naming the line of anything it cannot use, and setting
// what it reads on the board's own devices.
#include "sim/board_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "sim/acpi.h"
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

struct Reader {
  Board& board;
  const std::string& source;

  [[noreturn]] void Fail(const toml::source_region& at, const std::string& what) const {
    std::string where = source;
    if (at.begin.line) where += ":" + std::to_string(at.begin.line);
    throw BoardFileError(where + ": " + what);
  }
};

std::string Hex(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex << value;
  return text.str();
}

std::optional<uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A key that names a register, address, index or offset.
uint64_t NumberKey(const Reader& r, const toml::key& key, uint64_t max, std::string_view what) {
  const std::optional<uint64_t> value = ParseNumber(key.str());
  if (!value)
    r.Fail(key.source(), std::string(what) + " '" + std::string(key.str()) +
                             "' is not a number (write it in hex, 0x3D, or in decimal)");
  if (*value > max)
    r.Fail(key.source(),
           std::string(what) + " " + std::string(key.str()) + " is out of range (at most " + Hex(max) + ")");
  return *value;
}

// An integer value, or a string holding one where TOML's signed 64 bits fall short.
uint64_t NumberValue(const Reader& r, const toml::node& node, uint64_t max, const std::string& what) {
  std::optional<uint64_t> value;
  if (const auto* integer = node.as_integer()) {
    if (integer->get() < 0) r.Fail(node.source(), what + " = " + std::to_string(integer->get()) + " is negative");
    value = static_cast<uint64_t>(integer->get());
  } else if (const auto* string = node.as_string()) {
    value = ParseNumber(string->get());
    if (!value) r.Fail(node.source(), what + " = \"" + string->get() + "\" is not a number");
  } else {
    r.Fail(node.source(), what + " must be a number");
  }
  if (*value > max) r.Fail(node.source(), what + " = " + Hex(*value) + " is out of range (at most " + Hex(max) + ")");
  return *value;
}

const toml::table& TableOf(const Reader& r, const toml::node& node, const std::string& section) {
  const toml::table* table = node.as_table();
  if (!table) r.Fail(node.source(), section + " must be a table");
  return *table;
}

[[noreturn]] void UnknownKey(const Reader& r, const toml::key& key, const std::string& section) {
  r.Fail(key.source(), "unknown key '" + std::string(key.str()) + "' in " + section);
}

// number = byte, for a section that is nothing but registers.
std::map<uint64_t, uint8_t> ByteTable(const Reader& r, const toml::node& node, const std::string& section,
                                      std::string_view keyName, uint64_t maxKey) {
  std::map<uint64_t, uint8_t> bytes;
  for (auto&& [key, value] : TableOf(r, node, section)) {
    const uint64_t at = NumberKey(r, key, maxKey, keyName);
    bytes[at] = static_cast<uint8_t>(NumberValue(r, value, 0xFF, section + " " + Hex(at)));
  }
  return bytes;
}

bool Flag(const Reader& r, const toml::node& node, const std::string& what) {
  const auto* flag = node.as_boolean();
  if (!flag) r.Fail(node.source(), what + " must be true or false");
  return flag->get();
}

// One of a section's named choices.
template <class T, size_t N>
T Choice(const Reader& r, const toml::node& node, const std::pair<std::string_view, T> (&choices)[N],
         const std::string& what) {
  const auto* name = node.as_string();
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (name && choices[i].first == name->get()) return choices[i].second;
    // Built with append: g++ 12 takes `"..." + string` for an
    // overlapping copy when inlined here (-Wrestrict false positive).
    list.append(i == 0 ? "" : i + 1 == N ? " or " : ", ").append("\"").append(choices[i].first).append("\"");
  }
  r.Fail(node.source(), what + " must be " + list + (name ? ", not \"" + name->get() + "\"" : " (a string)"));
}

// The device a section describes, which a bare board may lack.
template <class T>
T& DeviceFor(const Reader& r, const toml::node& section, const std::string& name, const char* what) {
  T* device = r.board.FindDevice<T>();
  if (!device) r.Fail(section.source(), "[" + name + "]: this board has no " + what);
  return *device;
}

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
      for (auto&& [parameter, word] : TableOf(r, value, what)) {
        const auto number = static_cast<uint8_t>(NumberKey(r, parameter, 0xFF, "parameter"));
        const auto data = static_cast<uint32_t>(NumberValue(r, word, 0xFFFFFFFF, what + " " + Hex(number)));
        if (key == "capabilities")
          mailbox.SetCapabilities(number, data);
        else
          mailbox.SetValue(number, data);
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
      for (auto&& [msrKey, msrValue] : TableOf(r, value, "[cpu.msr]")) {
        const uint64_t msr = NumberKey(r, msrKey, 0xFFFFFFFF, "MSR");
        // A register a device answers would never read what the table holds.
        if (r.board.Cpu().IsDeviceMsr(static_cast<uint32_t>(msr)))
          r.Fail(msrKey.source(), "[cpu.msr] " + Hex(msr) +
                                      " is the overclocking mailbox, which answers for itself: set it under [cpu.mailbox]");
        r.board.Cpu().SetMsr(static_cast<uint32_t>(msr), NumberValue(r, msrValue, UINT64_MAX, "[cpu.msr] " + Hex(msr)));
      }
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

struct EcModeName {
  std::string_view Name;
  EmbeddedController::Mode Mode;
};

constexpr EcModeName kEcModes[] = {
    {"normal", EmbeddedController::Mode::Normal},
    {"absent", EmbeddedController::Mode::Absent},
    {"stuck", EmbeddedController::Mode::StuckBusy},
    {"slow", EmbeddedController::Mode::Slow},
    {"never_ready", EmbeddedController::Mode::NeverReady},
    {"early_result", EmbeddedController::Mode::EarlyResult},
};

std::string EcModeList() {
  std::string list;
  for (const EcModeName& m : kEcModes) {
    const bool last = &m == std::end(kEcModes) - 1;
    list += (list.empty() ? "" : last ? " or " : ", ") + ("\"" + std::string(m.Name) + "\"");
  }
  return list;
}

// One RAM page. Address 0xFF is the page select, one register behind every
// page, so a page has no byte of its own there.
void ReadEcPage(const Reader& r, EmbeddedController& ec, uint8_t page, const toml::node& node) {
  const std::string section = "[ec.page" + std::to_string(page) + "]";
  for (auto&& [key, value] : TableOf(r, node, section)) {
    const uint64_t address = NumberKey(r, key, 0xFF, "address");
    if (address == 0xFF)
      r.Fail(key.source(), section + " 0xFF: address 0xFF selects the page and holds no byte of a page");
    if (EmbeddedController::IsFanRegister(page, static_cast<uint8_t>(address)))
      r.Fail(key.source(), section + " " + Hex(address) +
                               " is a fan's register (0x44-0x5A, one bank per fan code): write it under [ec.fan.CODE]");
    ec.SetRam(page, static_cast<uint8_t>(address),
              static_cast<uint8_t>(NumberValue(r, value, 0xFF, section + " " + Hex(address))));
  }
}

// Page 0's 0x44-0x5A of each fan code, whichever fan 0x43 selects.
void ReadEcFans(const Reader& r, EmbeddedController& ec, const toml::node& node) {
  for (auto&& [code, registers] : TableOf(r, node, "[ec.fan]")) {
    const auto fan = static_cast<uint8_t>(NumberKey(r, code, 0xFF, "fan code"));
    const std::string section = "[ec.fan." + std::string(code.str()) + "]";
    for (auto&& [key, value] : TableOf(r, registers, section)) {
      const uint64_t address = NumberKey(r, key, 0xFF, "address");
      if (!EmbeddedController::IsFanRegister(0, static_cast<uint8_t>(address)))
        r.Fail(key.source(), section + " " + Hex(address) + " is not a fan's register (0x44-0x5A): write it under [ec.page0]");
      ec.SetFanRam(fan, static_cast<uint8_t>(address),
                   static_cast<uint8_t>(NumberValue(r, value, 0xFF, section + " " + Hex(address))));
    }
  }
}

void ReadEc(const Reader& r, const toml::node& node) {
  constexpr std::string_view kPages[] = {"page0", "page1", "page2"};
  auto& ec = DeviceFor<EmbeddedController>(r, node, "ec", "embedded controller");
  const EcModeName* mode = nullptr;
  const toml::node* modeNode = nullptr;
  const toml::node* pollsNode = nullptr;
  uint32_t polls = 0;
  for (auto&& [key, value] : TableOf(r, node, "[ec]")) {
    if (key == "mode") {
      modeNode = &value;
      const auto* name = value.as_string();
      for (const EcModeName& m : kEcModes)
        if (name && m.Name == name->get()) mode = &m;
      if (!mode)
        r.Fail(value.source(),
               "[ec] mode must be " + EcModeList() + (name ? ", not \"" + name->get() + "\"" : " (a string)"));
    } else if (key == "polls") {
      pollsNode = &value;
      polls = static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[ec] polls"));
    } else if (auto page = std::find(std::begin(kPages), std::end(kPages), key.str()); page != std::end(kPages)) {
      ReadEcPage(r, ec, static_cast<uint8_t>(page - std::begin(kPages)), value);
    } else if (key == "fan") {
      ReadEcFans(r, ec, value);
    } else {
      UnknownKey(r, key, "[ec]");
    }
  }
  const bool slow = mode && mode->Mode == EmbeddedController::Mode::Slow;
  const bool early = mode && mode->Mode == EmbeddedController::Mode::EarlyResult;
  if (pollsNode && !slow && !early)
    r.Fail(pollsNode->source(), "[ec] polls needs mode = \"slow\" or \"early_result\"");
  if (slow && !pollsNode)
    r.Fail(modeNode->source(),
           "[ec] mode = \"slow\" needs polls = N, the status reads each byte keeps the controller busy");
  if (mode) ec.SetMode(mode->Mode, polls);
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
      if (table.size() > 1) r.Fail(value.source(), "[hpet] absent = true takes no other keys");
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
  std::optional<UsbMode> mode;
  const toml::node* modeNode = nullptr;
  const toml::node* latencyNode = nullptr;
  for (auto&& [key, value] : TableOf(r, node, "[usb]")) {
    if (key == "mode") {
      modeNode = &value;
      mode = Choice(r, value, kModes, "[usb] mode");
    } else if (key == "latency") {
      latencyNode = &value;
      controller.SetLatency(static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[usb] latency")));
    } else if (key == "bus") {
      const auto bus = static_cast<uint8_t>(NumberValue(r, value, 0xFF, "[usb] bus"));
      port.SetBuses(0, bus, bus);
    } else if (key == "word") {
      controller.SetRegister(kUsbChargingRegister,
                             static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, "[usb] word")));
    } else {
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
    const auto number = static_cast<uint8_t>(NumberKey(r, bank, 0x0F, "bank"));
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
        const auto device = static_cast<uint8_t>(NumberKey(r, ldn, 0xFF, "logical device"));
        const std::string section = "[superio.ldn." + std::string(ldn.str()) + "]";
        for (auto&& [regKey, byte] : TableOf(r, registers, section)) {
          const uint64_t reg = NumberKey(r, regKey, 0xFF, "register");
          if (reg < SuperIo::kFirstDeviceRegister)
            r.Fail(regKey.source(), section + " " + Hex(reg) +
                                        " is one of the chip's own registers (below 0x30): write it under [superio]");
          chip().SetRegister(device, static_cast<uint8_t>(reg),
                           static_cast<uint8_t>(NumberValue(r, byte, 0xFF, section + " " + Hex(reg))));
        }
      }
    } else if (key == "hwm") {
      ReadSuperIoBanks(r, value);
    } else {
      const uint64_t reg = NumberKey(r, key, 0xFF, "configuration register");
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
    const uint64_t address = NumberKey(r, key, UINT64_MAX, "address");
    const std::vector<MemoryWrite> writes = MemoryWrites(r, value, "[memory] " + Hex(address));
    if (writes.empty()) continue;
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

std::optional<EFI_GUID> ParseGuid(const std::string& text) {
  // 8-4-4-4-12 hex digits; the last two groups are Data4's bytes in order.
  constexpr size_t kDashes[] = {8, 13, 18, 23};
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes);
    if (dash != (text[i] == '-')) return std::nullopt;
    if (!dash) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      digits += text[i];
    }
  }
  auto field = [&](size_t at, size_t count) { return std::stoull(digits.substr(at, count), nullptr, 16); };
  EFI_GUID guid{};
  guid.Data1 = static_cast<uint32_t>(field(0, 8));
  guid.Data2 = static_cast<uint16_t>(field(8, 4));
  guid.Data3 = static_cast<uint16_t>(field(12, 4));
  for (size_t i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
  return guid;
}

// Large enough for any setup variable and for a test of one that will not
// fit the driver's 64 KiB buffer; small enough to keep a typo from eating memory.
constexpr uint64_t kMaxVariableSize = 0x100000;

void ReadVariable(const Reader& r, const toml::key& nameKey, const toml::node& node) {
  const std::string section = "[variables." + std::string(nameKey.str()) + "]";
  const std::string name(nameKey.str());
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80 || c == 0)
      r.Fail(nameKey.source(), section + ": variable names are ASCII here");
  const std::u16string name16 = Utf16(name);

  std::optional<EFI_GUID> guid;
  std::optional<uint32_t> attributes;
  std::optional<uint64_t> size;
  const toml::node* sizeNode = nullptr;
  const toml::table* bytes = nullptr;
  bool absent = false;
  const toml::table& table = TableOf(r, node, section);
  for (auto&& [key, value] : table) {
    if (key == "guid") {
      const auto* text = value.as_string();
      if (text) guid = ParseGuid(text->get());
      if (!guid)
        r.Fail(value.source(), section + " guid must be a string like \"ec87d643-eba4-4bb5-a1e5-3f3e36b20da9\"");
    } else if (key == "attributes") {
      attributes = static_cast<uint32_t>(NumberValue(r, value, 0xFFFFFFFF, section + " attributes"));
    } else if (key == "size") {
      sizeNode = &value;
      size = NumberValue(r, value, kMaxVariableSize, section + " size");
      if (*size == 0) r.Fail(value.source(), section + " size must not be 0 (a variable holds at least one byte)");
    } else if (key == "bytes") {
      bytes = &TableOf(r, value, section + " bytes");
    } else if (key == "absent") {
      const auto* flag = value.as_boolean();
      if (!flag) r.Fail(value.source(), section + " absent must be true or false");
      absent = flag->get();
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
    if (attributes || size || bytes) r.Fail(table.source(), section + ": absent = true takes no other keys but guid");
    if (!existing) r.Fail(table.source(), section + ": the board has no such variable to remove");
    r.board.Variables().Remove(existing->Name, existing->Guid);
    return;
  }

  if (!guid && !existing) r.Fail(table.source(), section + ": a variable the board does not have needs a guid");
  std::map<uint64_t, uint8_t> data;
  if (bytes)
    for (auto&& [key, value] : *bytes) {
      const uint64_t offset = NumberKey(r, key, kMaxVariableSize - 1, "offset");
      data[offset] = static_cast<uint8_t>(NumberValue(r, value, 0xFF, section + " byte " + Hex(offset)));
    }
  if (!size) {
    if (existingData)
      size = existingData->Data.size();
    else if (!data.empty())
      size = data.rbegin()->first + 1;
    else
      r.Fail(table.source(), section + ": a new variable needs a size or bytes");
  }
  if (!data.empty() && data.rbegin()->first >= *size)
    r.Fail(sizeNode ? sizeNode->source() : table.source(),
           section + ": byte " + Hex(data.rbegin()->first) + " lies past the variable's size " + Hex(*size));

  std::vector<uint8_t> content(*size, 0);
  for (const auto& [offset, byte] : data) content[offset] = byte;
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

// A real board file is a few KiB with keys two or three parts deep. The
// parser takes a dotted key by recursion, one level per part, so a key of
// some thousands of parts exhausts the stack; these caps refuse such input
// long before that, and far above anything a board needs.
constexpr size_t kMaxBoardFileSize = 1 << 20;
constexpr size_t kMaxKeyParts = 64;

// The longest dotted key on each line, in a table header, before an '=' or
// inside an inline table: parts joined by dots, bare or quoted, with only
// blanks between; anything else ends the key. Quoted text that is no key
// (a string value) only joins a run when dots touch it, which no board
// file's values do.
void CheckKeyDepth(std::string_view text, const std::string& source) {
  size_t line = 1;
  for (size_t at = 0; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    size_t dots = 0, longest = 0;
    for (size_t i = at; i < end; ++i) {
      const char c = text[i];
      if (c == '"' || c == '\'') {
        const size_t close = text.find(c, i + 1);
        i = close == std::string_view::npos || close > end ? end : close;
      } else if (c == '.') {
        longest = std::max(longest, ++dots);
      } else if (c == '#') {
        break;
      } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ' ' && c != '\t') {
        dots = 0;
      }
    }
    if (longest + 1 > kMaxKeyParts)
      throw BoardFileError(source + ":" + std::to_string(line) + ": a key of " + std::to_string(longest + 1) +
                           " dotted parts (board files need at most " + std::to_string(kMaxKeyParts) + ")");
    at = end + 1;
  }
}

// Board files are ASCII: they name registers and numbers. toml++ 3.3.0 reaches
// a point it marks unreachable (undefined behaviour) on some other code points
// where it looks for whitespace, so no byte above 0x7F reaches it.
void CheckAscii(std::string_view text, const std::string& source) {
  size_t line = 1;
  for (const char c : text) {
    if (c == '\n') ++line;
    if (static_cast<unsigned char>(c) > 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      throw BoardFileError(source + ":" + std::to_string(line) + ": byte " + hex +
                           " is not ASCII (board files are plain ASCII text)");
    }
  }
}

}  // namespace

void ApplyBoardDescription(Board& board, std::string_view text, const std::string& source) {
  if (text.size() > kMaxBoardFileSize)
    throw BoardFileError(source + ": " + std::to_string(text.size()) + " bytes is too large for a board file (at most " +
                         std::to_string(kMaxBoardFileSize) + ")");
  CheckAscii(text, source);
  CheckKeyDepth(text, source);
  toml::table document;
  try {
    document = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    throw BoardFileError(source + ":" + std::to_string(e.source().begin.line) + ":" +
                         std::to_string(e.source().begin.column) + ": not valid TOML: " + std::string(e.description()));
  }
  const Reader reader{board, source};
  for (auto&& [key, node] : document) {
    const std::string_view name = key.str();
    const auto section =
        std::find_if(std::begin(kSections), std::end(kSections), [&](const Section& s) { return name == s.Name; });
    if (section == std::end(kSections)) {
      std::string known;
      for (const Section& s : kSections) known += (known.empty() ? "[" : ", [") + std::string(s.Name) + "]";
      reader.Fail(key.source(), "unknown section [" + std::string(name) + "] (sections: " + known + ")");
    }
  }
  for (const Section& section : kSections)
    if (const toml::node* node = document.get(section.Name)) section.Read(reader, *node);
}

void ApplyBoardFile(Board& board, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw BoardFileError(path + ": cannot read the board file");
  // One byte past the cap is enough to refuse a file too large.
  std::string text(kMaxBoardFileSize + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  ApplyBoardDescription(board, text, path);
}

}  // namespace sim
