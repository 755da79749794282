// The hardware-monitor sensor classes: read-only items whose Get reads the
// hardware afresh and converts the reading to RPM, signed tenths of a degree
// Celsius or millivolts. Each takes its registers (and a voltage its divider)
// from its BoardSensorMap row when it is built; building touches no hardware.
#pragma once

#include <stdint.h>

#include "core/item.h"

// 1 once the embedded controller has been prepared for reading the extension
// card's fans; zero at load. Only EcFanSpeedSensor reads and writes it.
extern uint32_t gExtFanCardReady;

// Items whose Get differs from the rest of their class.
inline constexpr ItemId CpuOptFanId = 0x06040023;           // "CPU_OPT", the one fan read from the controller itself
inline constexpr ItemId CpuGraphicsVoltageId = 0x06020072;  // "CPU Graphics Voltage"

// A temperature that has no reading: -300.0 C.
inline constexpr int32_t AbsentTemperature = -3000;

// The map numbers the standby voltage's registers from controller address
// 0x90: the address is the register less 0x70, modulo 256.
constexpr uint8_t StandbyEcAddress(uint8_t mapRegister) { return static_cast<uint8_t>(mapRegister - 0x70); }

// Fan speed in window registers.
class FanSpeedSensor : public BoardItem {
 public:
  explicit FanSpeedSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
  uint8_t RegisterHigh = 0;
};

// Fan speed from the embedded controller: "CPU_OPT" in its own two bytes,
// the extension card's fans through the card (RegisterLow is the fan code).
class EcFanSpeedSensor : public BoardItem {
 public:
  explicit EcFanSpeedSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
  uint8_t RegisterHigh = 0;
};

// Signed whole degrees in one window register.
class TemperatureSensor : public BoardItem {
 public:
  explicit TemperatureSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
};

// Whole degrees in one embedded-controller byte, with absent readings.
class EcTemperatureSensor : public BoardItem {
 public:
  explicit EcTemperatureSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
};

// A rail behind a resistor divider, read in 8 mV steps of the monitor input.
class VoltageSensor : public BoardItem {
 public:
  // The registers and the divider are the sensor's map row's.
  explicit VoltageSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
  uint32_t DividerReference = 0;
  uint32_t DividerUpper = 0;
  uint32_t DividerLower = 0;
};

// The standby rail, a 10-bit count in two embedded-controller bytes.
class StandbyVoltageSensor : public BoardItem {
 public:
  explicit StandbyVoltageSensor(const ItemDescriptor& descriptor);
  void Get(ItemRequest& request) override;

  uint8_t RegisterLow = 0;
  uint8_t RegisterHigh = 0;
};
