// boardsim: loads the driver onto a simulated board, runs DriverEntry and
// prints what BoardItemProtocol answers.
#include <cstdio>
#include <exception>

#include "core/protocol.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "sim/image.h"

namespace {

struct Sensor {
  const char* Name;
  uint16_t Code;
};

void PrintTable(const char* title, const char* unit, bool signedValue, const Sensor* sensors, size_t count,
                uint32_t(EFIAPI* read)(uint16_t)) {
  std::printf("%s\n", title);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t raw = read(sensors[i].Code);
    if (signedValue)
      std::printf("  %-26s 0x%04X  %8.1f %s\n", sensors[i].Name, sensors[i].Code,
                  static_cast<int32_t>(raw) / 10.0, unit);
    else
      std::printf("  %-26s 0x%04X  %8u %s\n", sensors[i].Name, sensors[i].Code, raw, unit);
  }
}

constexpr Sensor kTemperatures[] = {{"CPU", 0x17F8},         {"MotherBoard", 0x17FA}, {"T_Sensor", 0x1830},
                                    {"EXT_Sensor1", 0x192D}, {"EXT_Sensor2", 0x192F}, {"EXT_Sensor3", 0x1931}};
constexpr Sensor kVoltages[] = {{"CPU Core Voltage", 0x180C},         {"+3.3V", 0x180E},
                                {"+5V", 0x1810},                      {"+12V", 0x1812},
                                {"PCH Core Voltage", 0x1814},         {"CPU Graphics Voltage", 0x1817},
                                {"CPU System Agent Voltage", 0x181A}, {"CPU VCCIO Voltage", 0x181D},
                                {"DRAM Voltage", 0x181F},             {"CPU Standby Voltage", 0x1828}};
constexpr Sensor kFans[] = {{"CPU fan", 0x17FC},         {"Chassis fan 1", 0x17FE},   {"Chassis fan 2", 0x1800},
                            {"CPU_OPT", 0x1802},         {"Extension fan 1", 0x1804}, {"Extension fan 2", 0x1806},
                            {"Extension fan 3", 0x1808}, {"AIO PUMP", 0x180A}};

}  // namespace

int main() {
  try {
    sim::Board board;
    sim::ConfigureDefaultBoard(board);
    sim::DriverImage image(board);
    const EFI_STATUS status = image.Start();
    std::printf("DriverEntry: %s\n", sim::StatusText(status).c_str());
    auto* protocol = static_cast<BoardItemProtocol*>(board.Firmware().FindInterface(ProtocolGuid));
    if (!protocol) {
      std::fprintf(stderr, "boardsim: BoardItemProtocol is not installed\n");
      return 1;
    }
    PrintTable("Temperatures", "C", true, kTemperatures, std::size(kTemperatures), protocol->GetTemperature);
    PrintTable("Voltages", "mV", false, kVoltages, std::size(kVoltages), protocol->GetVoltage);
    PrintTable("Fan speeds", "RPM", false, kFans, std::size(kFans), protocol->GetFanSpeed);
    uint8_t supported = 0;
    protocol->GetTurboProfile(&supported);
    std::printf("Turbo profile supported: %s\n", supported ? "yes" : "no");
    std::printf("EchoByte(0xFF): %u\n", protocol->EchoByte(0xFF));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "boardsim: %s\n", e.what());
    return 1;
  }
}
