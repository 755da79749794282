#include "sim/default_board.h"

#include "sim/acpi.h"
#include "sim/chipset.h"
#include "sim/ec.h"
#include "sim/gpio.h"
#include "sim/hpet.h"
#include "sim/hwm.h"
#include "sim/oc_mailbox.h"
#include "sim/pcie.h"
#include "sim/sio_hwm.h"
#include "sim/superio.h"

namespace sim {

const EFI_GUID kSetupVariableGuid = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
const EFI_GUID kCpuSetupGuid = {0xb08f97ff, 0xe6e8, 0x4193, {0xa9, 0x97, 0x5e, 0x9e, 0x9b, 0x0a, 0xdb, 0x32}};
const EFI_GUID kPchSetupGuid = {0x4570b7f1, 0xade8, 0x4943, {0x8d, 0xc3, 0x40, 0x64, 0x72, 0x84, 0x23, 0x84}};
const EFI_GUID kSaSetupGuid = {0x72c5e28c, 0x7783, 0x43a1, {0x87, 0x67, 0xfa, 0xd7, 0x3f, 0xcc, 0xaf, 0xa4}};
const EFI_GUID kOcSettingsVariableGuid = {0xa3a3b874, 0x7636, 0x4182, {0xba, 0x1e, 0xf5, 0x2c, 0x58, 0x44, 0x94, 0xe3}};

// Sizes cover every field the catalogue keeps in them, with room to spare.
const SetupVariableInfo kSetupVariables[8] = {
    {"Setup", &kSetupVariableGuid, 0x1100},
    {"SetupLedData", &kSetupVariableGuid, 0x40},
    {"Vorta", &kSetupVariableGuid, 0x400},
    {"EXTFanCard", &kSetupVariableGuid, 0x10},
    {"CpuSetup", &kCpuSetupGuid, 0x800},
    {"PchSetup", &kPchSetupGuid, 0x1000},
    {"SaSetup", &kSaSetupGuid, 0x800},
    {"VARSTORE_VXTQ_SETTINGS_NAME", &kOcSettingsVariableGuid, 0x2400},
};

namespace {

struct Reading {
  uint8_t Register;
  uint8_t Value;
};

// An idle desktop: CPU at 45 C, board at 35 C, fans at 1000-2000 RPM and
// every rail at its nominal voltage (8 mV steps behind each rail's divider).
constexpr Reading kWindowReadings[] = {
    {0x71, 0x2D},                // CPU 45 C
    {0x10, 0x23},                // board 35 C
    {0x3C, 0x05}, {0x3D, 0xDC},  // CPU fan 1500 RPM
    {0x3A, 0x04}, {0x3B, 0x4C},  // chassis fan 1: 1100 RPM
    {0x3E, 0x04}, {0x3F, 0x1A},  // chassis fan 2: 1050 RPM
    {0x42, 0x07}, {0x43, 0xD0},  // pump 2000 RPM
    {0x00, 0x4B},                // VCore 1200 mV (16 mV steps)
    {0x03, 0xCE},                // +3.3V 3296 mV (16 mV steps)
    {0x01, 0x7D},                // +5V 5000 mV (40 mV steps)
    {0x04, 0x7D},                // +12V 12000 mV (96 mV steps)
    {0x0E, 0x7F},                // VCCIO 1016 mV (8 mV steps)
    {0x0C, 0x7D},                // PCH core 1000 mV (8 mV steps)
    {0x0B, 0x83},                // system agent 1048 mV (8 mV steps)
    {0x0A, 0x4B},                // DRAM 1200 mV (16 mV steps)
    {0x0D, 0x3C},                // graphics 960 mV (16 mV steps)
};

// Embedded-controller page 0.
constexpr Reading kEcReadings[] = {
    {0x3A, 0x32},                // chipset 50 C
    {0x3D, 0x21},                // T_Sensor probe 33 C
    {0x60, 0x1C}, {0x61, 0x1D}, {0x62, 0x1F},  // extension card probes 28-31 C
    {0xBC, 0x05}, {0xBD, 0x14},  // CPU_OPT fan 1300 RPM
    {0x92, 0x01}, {0x93, 0x40},  // standby rail 1000 mV (count 320 of 3.128 mV)
};

// The extension card's fans, each in its own fan bank (the count at
// 0x57-0x58 of the fan's code), turning at different speeds so a reading
// shows which bank it came from.
struct ExtensionFan {
  uint8_t Code;
  uint16_t Rpm;
};
constexpr ExtensionFan kExtensionFans[] = {{0x0A, 900}, {0x0B, 950}, {0x0C, 1000}};

// The voltage-regulator codes the controller's firmware starts with (page 0):
// load line "Level 3" and current capability "120%" on both regulators, both
// switching frequencies at the code of index 1 (30 on the items' scale),
// power duty "N.Kovar", phase control "Standard".
constexpr Reading kEcVrmCodes[] = {
    {0xF1, 0xAA}, {0xF2, 0x0A},  // processor cores: load line, current capability
    {0xFD, 0xAA}, {0xFE, 0x0A},  // graphics: load line, current capability
    {0xD8, 0x33}, {0xD9, 0x33},  // switching frequencies
    {0xDE, 0x04}, {0xDA, 0x45}, {0xDB, 0x44},  // power duty
    {0x8C, 0x00}, {0x8D, 0x00}, {0x8E, 0x00}, {0x8F, 0x00},  // phase control
};

// CMOS 0x5B: the platform's flag in bit 4 is set; the other bits are the
// platform's own.
constexpr uint8_t kCmos5B = 0x35;

void SeedSensorReadings(Board& board) {
  auto& window = HardwareMonitorWindow::Install(board);
  for (const Reading& r : kWindowReadings) window.Set(r.Register, r.Value);
  auto& ec = board.Device<EmbeddedController>();
  for (const Reading& r : kEcReadings) ec.SetRam(0, r.Register, r.Value);
  for (const ExtensionFan& fan : kExtensionFans) {
    ec.SetFanRam(fan.Code, 0x57, static_cast<uint8_t>(fan.Rpm >> 8));
    ec.SetFanRam(fan.Code, 0x58, static_cast<uint8_t>(fan.Rpm));
  }
  // The extension fan card is fitted.
  auto card = board.Variables().Find(u"EXTFanCard", kSetupVariableGuid)->Data;
  card[0] = 1;
  board.Variables().Seed(u"EXTFanCard", kSetupVariableGuid, kSetupAttributes, card);
}

// Little-endian bytes of a field, patched into a seeded variable.
void PatchVariable(Board& board, const std::u16string& name, const EFI_GUID& guid, uint32_t offset, uint32_t value,
                   uint32_t size) {
  auto data = board.Variables().Find(name, guid)->Data;
  for (uint32_t i = 0; i < size; ++i) data.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  board.Variables().Seed(name, guid, kSetupAttributes, data);
}

// Turbo ratios 45 to 42 by active cores in CMOS; the flag bits of 0x5B and
// 0x5D that the tuning items keep.
constexpr Reading kTuningCmos[] = {
    {0x48, 0x2D}, {0x49, 0x2D}, {0x4A, 0x00}, {0x4B, 0x2C}, {0x4C, 0x2B}, {0x4D, 0x2A},
    {0x5B, 0x10}, {0x5D, 0x01},
};

// Four cores with programmable turbo ratio limits; the integrated graphics
// enabled at ratio 22, also its chipset default; DRAM at 1.2012 V (the
// controller's code 0xB6 in steps of 66 x 100 uV); a 100 MHz base clock and
// the customized ratio setting at 1 in the overclocking settings.
void SeedTuning(Board& board) {
  board.Cpu().SetMsr(0x35, 0x00040008);          // 4 cores, 8 threads
  board.Cpu().SetMsr(0xCE, 0x0000080030002A00);  // ratios 8 to 42, programmable ratio limits and TDP
  auto& mailbox = OverclockingMailbox::Install(board);
  for (const uint8_t parameter : {1, 3}) {
    mailbox.SetCapabilities(parameter, 0x00000100);
    mailbox.SetValue(parameter, 22);
  }
  HostBridge::Install(board).Set32(HostBridge::kGraphicsControl, 0x00000241);
  GraphicsRatioRegisters::Install(board).SetDefaultByte(22);

  for (const Reading& r : kTuningCmos) board.Cmos().SetByte(r.Register, r.Value);
  auto& ec = board.Device<EmbeddedController>();
  ec.SetRam(1, 0x3E, 0x00);
  ec.SetRam(1, 0x3F, 0xB6);

  PatchVariable(board, u"VARSTORE_VXTQ_SETTINGS_NAME", kOcSettingsVariableGuid, 0x3A, 1000000, 4);
  PatchVariable(board, u"VARSTORE_VXTQ_SETTINGS_NAME", kOcSettingsVariableGuid, 0x2266, 1, 1);
  PatchVariable(board, u"Setup", kSetupVariableGuid, 0x4F8, 0xFF, 1);
}

}  // namespace

void ConfigureDefaultBoard(Board& board) {
  for (const SetupVariableInfo& v : kSetupVariables)
    board.Variables().Seed(Utf16(v.Name), *v.Guid, kSetupAttributes, std::vector<uint8_t>(v.Size, 0));
  // "P State Control" on, as the setup defaults have it.
  auto setup = board.Variables().Find(u"Setup", kSetupVariableGuid)->Data;
  setup[0x4F4] = 1;
  board.Variables().Seed(u"Setup", kSetupVariableGuid, kSetupAttributes, setup);
  // The RGB LEDs on, as the LED setup defaults have them.
  auto led = board.Variables().Find(u"SetupLedData", kSetupVariableGuid)->Data;
  led[0] = 1;
  board.Variables().Seed(u"SetupLedData", kSetupVariableGuid, kSetupAttributes, led);

  auto& ec = EmbeddedController::Install(board);
  for (const Reading& r : kEcVrmCodes) ec.SetRam(0, r.Register, r.Value);
  board.Cmos().SetByte(0x5B, kCmos5B);
  SeedSensorReadings(board);
  SuperIo::Install(board);
  // The fan controllers' bank of CPU temperature reads the same 45 C.
  SioHardwareMonitor::Install(board).SetRegister(0, 0x75, 0x2D);
  GpioPads::Install(board);
  InstallAcpiTables(board);
  Hpet::Install(board, AcpiLayout{}.HpetBase);
  InstallUsbControllerPath(board, 2);
  SeedTuning(board);

  board.Cpu().SetSignature(0x000906E9);
  board.Cpu().SetBrand("Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz");
  // An unlocked part: all three overclocking bins of the flex-ratio register.
  board.Cpu().SetMsr(0x194, 0x000E0000);
}

}  // namespace sim
