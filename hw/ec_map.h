// The embedded controller's ports, status bits, commands and the RAM
// addresses this driver uses. The controller's firmware gives the addresses
// their meaning; page 0 except those listed under page 1 and page 2 at the
// end.
#pragma once

#include <stdint.h>

// ACPI embedded-controller interface on its fixed ports.
inline constexpr uint16_t EcDataPort = 0x62;
inline constexpr uint16_t EcCommandPort = 0x66;  // status register when read

inline constexpr uint8_t EcStatusObf = 0x01;  // output buffer full: a result byte waits in 0x62
inline constexpr uint8_t EcStatusIbf = 0x02;  // input buffer full: the last byte is not taken yet
// This controller also keeps bit 2 set while it is busy, so a write waits
// for both bits to clear.
inline constexpr uint8_t EcStatusBusyMask = 0x06;
// No controller drives the status register: the bus floats and every bit
// reads set, a state no working controller shows.
inline constexpr uint8_t EcStatusNoController = 0xFF;

inline constexpr uint8_t EcCommandRead = 0x80;   // RD_EC
inline constexpr uint8_t EcCommandWrite = 0x81;  // WR_EC
// Tells the controller which voltage-regulator settings were just written:
// the command, then two data bytes of setting bits.
inline constexpr uint8_t VrmChangeNotify = 0xB0;
// Its first data byte.
inline constexpr uint8_t VrmChangedCpuLoadLine = 0x01;
inline constexpr uint8_t VrmChangedCpuCurrentCapability = 0x02;
inline constexpr uint8_t VrmChangedGraphicsLoadLine = 0x04;
inline constexpr uint8_t VrmChangedGraphicsCurrentCapability = 0x08;
inline constexpr uint8_t VrmChangedGraphicsFrequency = 0x10;
inline constexpr uint8_t VrmChangedCpuFrequency = 0x80;  // EcVrmFrequency
// Its second data byte.
inline constexpr uint8_t VrmChangedPowerDuty = 0x01;
inline constexpr uint8_t VrmChangedPhaseControl = 0x02;

// RAM address 0xFF selects the page (0, 1 or 2) that the other addresses
// reach. Code that selects page 1 or 2 selects page 0 again before it
// returns, so page 0 is selected between operations.
inline constexpr uint8_t EcPageSelect = 0xFF;
inline constexpr uint8_t EcPage0 = 0;
inline constexpr uint8_t EcPage1 = 1;
inline constexpr uint8_t EcPage2 = 2;

// Temperatures, whole degrees Celsius.
inline constexpr uint8_t EcChipsetTemperature = 0x3A;
inline constexpr uint8_t EcTSensorTemperature = 0x3D;
inline constexpr uint8_t EcAuxTemperature = 0x3E;         // takes the same set-up as the two above
inline constexpr uint8_t EcTemperatureSetup = 0x40;       // gets EcTemperatureSetupBits
inline constexpr uint8_t EcTemperatureSetupBits = 0x3C;
inline constexpr uint8_t EcTemperatureSetupAll = 0x7C;    // the whole-byte form some callers write
inline constexpr uint8_t EcTemperatureSetupClear = 0x41;  // gets 0
inline constexpr uint8_t EcExtTemperature1 = 0x60;        // extension card's sensors
inline constexpr uint8_t EcExtTemperature2 = 0x61;
inline constexpr uint8_t EcExtTemperature3 = 0x62;
inline constexpr uint8_t EcExtTemperatureSelect = 0x68;   // gets EcExtTemperatureSelectAll first
inline constexpr uint8_t EcExtTemperatureSelectAll = 0x07;

// The extension fan card.
inline constexpr uint8_t EcExtCardControl = 0xD4;       // bit 7: card prepared
inline constexpr uint8_t EcExtCardPrepared = 0x80;
inline constexpr uint8_t EcExtCardFanEnable = 0x89;     // bits 0-2 set when prepared
inline constexpr uint8_t EcExtCardFanEnableBits = 0x07;

// Fans: EcFanSelect names the fan that 0x44-0x5A address.
inline constexpr uint8_t EcFanSelect = 0x43;
inline constexpr uint8_t EcSourceEnable = 0x42;       // per-fan temperature-source enable bits
inline constexpr uint8_t EcFanSourceCode0 = 0x44;     // 0x44-0x49: source codes of the selected fan
inline constexpr uint8_t EcFanSourceCode1 = 0x45;
inline constexpr uint8_t EcFanSourceCode2 = 0x46;
inline constexpr uint8_t EcFanSourceUnused = 0x47;    // gets 0xFF
inline constexpr uint8_t EcFanSourceCode4 = 0x48;
inline constexpr uint8_t EcFanSourceCode5 = 0x49;
inline constexpr uint8_t EcFanCurve0 = 0x4A;          // 0x4A-0x4F: weighted curve of the selected fan
inline constexpr uint8_t EcFanCurve5 = 0x4F;
inline constexpr uint8_t EcFanRpmTolerance0 = 0x51;   // 0x51-0x54: two 16-bit values, high byte first
inline constexpr uint8_t EcFanRpmTolerance3 = 0x54;
inline constexpr uint8_t EcFanStepUp = 0x55;
inline constexpr uint8_t EcFanStepDown = 0x56;
inline constexpr uint8_t EcExtFanCountHigh = 0x57;    // selected extension fan's count
inline constexpr uint8_t EcExtFanCountLow = 0x58;
inline constexpr uint8_t EcFanLowSpeedThreshold = 0x59;
inline constexpr uint8_t EcFanLowSpeedMode = 0x5A;    // 0, 1 or 2
inline constexpr uint8_t EcFanWeightedCurveBits = 0x69;  // also per-fan source-enable bits
inline constexpr uint8_t EcFanOffBits = 0x86;         // extension fans
inline constexpr uint8_t EcFanRpmModeBits = 0x87;
inline constexpr uint8_t EcChannelSourceFlags = 0x88;
inline constexpr uint8_t EcCpuOptCountHigh = 0xBC;    // "CPU_OPT" fan count
inline constexpr uint8_t EcCpuOptCountLow = 0xBD;

// Standby voltage, 10 bits, high byte first.
inline constexpr uint8_t EcStandbyVoltageHigh = 0x92;
inline constexpr uint8_t EcStandbyVoltageLow = 0x93;

// Voltage-regulator codes, read back by index.
inline constexpr uint8_t EcVrmPhaseControl0 = 0x8C;  // 0x8C-0x8F: four phase-control bytes
inline constexpr uint8_t EcVrmPhaseControl1 = 0x8D;
inline constexpr uint8_t EcVrmPhaseControl2 = 0x8E;
inline constexpr uint8_t EcVrmPhaseControl3 = 0x8F;
inline constexpr uint8_t EcVrmFrequency = 0xD8;
inline constexpr uint8_t EcVrmGraphicsFrequency = 0xD9;
inline constexpr uint8_t EcVrmPowerDuty0 = 0xDA;
inline constexpr uint8_t EcVrmPowerDuty1 = 0xDB;
inline constexpr uint8_t EcVrmPowerDutyMode = 0xDE;
inline constexpr uint8_t EcVrmLoadLine = 0xF1;
inline constexpr uint8_t EcVrmCurrentCapability = 0xF2;
inline constexpr uint8_t EcVrmGraphicsLoadLine = 0xFD;
inline constexpr uint8_t EcVrmGraphicsCurrentCapability = 0xFE;

inline constexpr uint8_t EcDramVoltageStatus = 0xD0;  // bit 3: a DRAM-voltage change is in progress
inline constexpr uint8_t EcDramVoltageBusy = 0x08;
inline constexpr uint8_t EcWatchdog = 0xC3;

// Page 1.
inline constexpr uint8_t EcDramVoltageHigh = 0x3E;  // DRAM-voltage code, high byte first
inline constexpr uint8_t EcDramVoltageLow = 0x3F;

// Page 2.
inline constexpr uint8_t EcTurboState0 = 0x47;  // cleared by the turbo-profile Set
inline constexpr uint8_t EcTurboState1 = 0x48;
inline constexpr uint8_t EcGpuTemperature = 0x3D;
