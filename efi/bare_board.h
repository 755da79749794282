// What the boot test expects on QEMU's bare q35 board: the platform variables
// it creates as the board's own setup firmware would, and every answer
// BoardItemProtocol must give there. The board has no hardware-monitor chip
// (every read of the window at 0x0A00 gives 0xFF) and no embedded controller
// (its status port reads 0xFF, so it never answers and every EC wait runs to
// its bound). Each window sensor row holds what its item makes of those 0xFF
// bytes: a temperature of (int8_t)0xFF * 10 = -10, a voltage of 255 steps
// times its factor, a fan count of 0xFFFF. The EC sensors have no reading
// and answer 0. The variables below say no extension fan card is fitted, so
// its fans read 0 and its temperatures -3000 without asking the EC.
#pragma once

#include <stdint.h>

#include "uefi/uefi.h"

namespace bare_board {

// The platform's setup variables, zero-filled, each large enough to hold
// every field that items keep in it. Spelled here as the owning firmware
// spells them, independently of the driver's own constants.
struct PlatformVariable {
  const CHAR16* Name;
  EFI_GUID Guid;
  uint32_t Size;
};

inline constexpr EFI_GUID SetupGuid = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};

inline constexpr PlatformVariable kPlatformVariables[] = {
    {u"Setup", SetupGuid, 0x1100},
    {u"SetupLedData", SetupGuid, 0x100},
    {u"Vorta", SetupGuid, 0x100},
    {u"EXTFanCard", SetupGuid, 0x10},  // byte 0 = 0: no extension fan card
    {u"CpuSetup", {0xb08f97ff, 0xe6e8, 0x4193, {0xa9, 0x97, 0x5e, 0x9e, 0x9b, 0x0a, 0xdb, 0x32}}, 0x600},
    {u"PchSetup", {0x4570b7f1, 0xade8, 0x4943, {0x8d, 0xc3, 0x40, 0x64, 0x72, 0x84, 0x23, 0x84}}, 0xE00},
    {u"SaSetup", {0x72c5e28c, 0x7783, 0x43a1, {0x87, 0x67, 0xfa, 0xd7, 0x3f, 0xcc, 0xaf, 0xa4}}, 0x800},
    {u"VARSTORE_VXTQ_SETTINGS_NAME",
     {0xa3a3b874, 0x7636, 0x4182, {0xba, 0x1e, 0xf5, 0x2c, 0x58, 0x44, 0x94, 0xe3}},
     0x2400},
};

enum class Sensor { Temperature, Voltage, FanSpeed };

struct SensorAnswer {
  Sensor Operation;
  uint16_t Code;
  const char* Name;
  uint32_t Expected;  // as returned: a temperature of -10 is static_cast<uint32_t>(-10)
};

inline constexpr SensorAnswer kSensorAnswers[] = {
    {Sensor::Temperature, 0x17F8, "CPU", static_cast<uint32_t>(-10)},
    {Sensor::Temperature, 0x17FA, "MotherBoard", static_cast<uint32_t>(-10)},
    {Sensor::Temperature, 0x1830, "T_Sensor", 0},
    {Sensor::Temperature, 0x192D, "EXT_Sensor1", static_cast<uint32_t>(-3000)},
    {Sensor::Temperature, 0x192F, "EXT_Sensor2", static_cast<uint32_t>(-3000)},
    {Sensor::Temperature, 0x1931, "EXT_Sensor3", static_cast<uint32_t>(-3000)},
    {Sensor::Voltage, 0x180C, "CPU Core Voltage", 4080},
    {Sensor::Voltage, 0x180E, "+3.3V", 4080},
    {Sensor::Voltage, 0x1810, "+5V", 10200},
    {Sensor::Voltage, 0x1812, "+12V", 24480},
    {Sensor::Voltage, 0x1814, "PCH Core Voltage", 2040},
    {Sensor::Voltage, 0x1817, "CPU Graphics Voltage", 4080},
    {Sensor::Voltage, 0x181A, "CPU System Agent Voltage", 2040},
    {Sensor::Voltage, 0x181D, "CPU VCCIO Voltage", 2040},
    {Sensor::Voltage, 0x181F, "DRAM Voltage", 4080},
    {Sensor::Voltage, 0x1828, "CPU Standby Voltage", 0},
    {Sensor::FanSpeed, 0x17FC, "CPU fan", 65535},
    {Sensor::FanSpeed, 0x17FE, "Chassis fan 1", 65535},
    {Sensor::FanSpeed, 0x1800, "Chassis fan 2", 65535},
    {Sensor::FanSpeed, 0x1802, "CPU_OPT", 0},
    {Sensor::FanSpeed, 0x1804, "Extension fan 1", 0},
    {Sensor::FanSpeed, 0x1806, "Extension fan 2", 0},
    {Sensor::FanSpeed, 0x1808, "Extension fan 3", 0},
    {Sensor::FanSpeed, 0x180A, "AIO PUMP", 65535},
    // Codes that name no sensor of the operation always answer 0.
    {Sensor::Temperature, 0x17F9, "no code (between two)", 0},
    {Sensor::Temperature, 0x180C, "a voltage code", 0},
    {Sensor::Voltage, 0x17F8, "a temperature code", 0},
    {Sensor::Voltage, 0x0000, "no code", 0},
    {Sensor::FanSpeed, 0x180C, "a voltage code", 0},
    {Sensor::FanSpeed, 0xFFFF, "no code", 0},
};

struct EchoAnswer {
  uint8_t Argument;
  uint32_t Expected;
};

inline constexpr EchoAnswer kEchoAnswers[] = {{0xFF, 255}, {0x00, 0}, {0x80, 0x80}};

// The byte GetTurboProfile writes: 0, since QEMU's default processor
// (qemu64, signature 0x00060FB1) matches no turbo model row; identifying it
// reads CPUID leaf 1 only, no model-specific register. The request word 0 applies the defaults,
// which on this board rewrites the setup variables' fields and leaves the
// support byte as it was.
inline constexpr uint8_t kTurboProfileSupported = 0;
inline constexpr uint32_t kTurboProfileRequest = 0;

}  // namespace bare_board
