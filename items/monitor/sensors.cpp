// Operations of the sensor classes: construction from the sensor map, the
// fan-count rule, the extension-card handshake, the embedded controller's
// temperature decode and the divider formula.
#include "items/monitor/sensors.h"

#include "core/slots.h"
#include "hw/ec.h"
#include "hw/hwm_window.h"
#include "items/monitor/sensor_map.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint32_t gExtFanCardReady = 0;

namespace {

// Counts below this are a stopped fan or noise.
constexpr uint32_t kLowestFanCount = 0xA5;

// The controller's byte for an absent probe, although as -40 C it lies
// inside the range of real readings.
constexpr uint8_t kEcNoProbe = 0xD8;
constexpr int32_t kEcColdest = -50;  // whole degrees; colder bytes are absent

constexpr uint32_t kStandbyCountMask = 0x3FF;  // a 10-bit count
constexpr uint32_t kStandbyMicrovoltsPerCount = 3128;

// The monitor's input in millivolts per raw step.
constexpr uint32_t kMillivoltsPerStep = 8;

uint32_t FanCount(uint8_t high, uint8_t low) {
  const uint32_t count = static_cast<uint32_t>(high) << 8 | low;
  return count < kLowestFanCount ? 0 : count;
}

// The card is there when the presence item's value is not 0, whatever its
// status; a presence item that was not built means no card.
bool ExtFanCardPresent() {
  BoardItem* item = ItemSlot(SlotIsExtFanCardExist);
  if (!item) return false;
  ItemRequest request = {};
  item->Get(request);
  return request.Value != 0;
}

// Switches the card's fan readings on in the controller, setting the
// prepared bit in the control byte as read: a control byte that never came is
// not written back. The flag is set either way: a controller that did not
// answer is not prepared again at every reading, each costing another
// time-out, and its readings fail all the same.
void PrepareExtFanCard(EcSequence& ec, bool controlRead, uint8_t control) {
  if (controlRead) ec.Write(EcExtCardControl, control | EcExtCardPrepared);
  ec.UpdateBits(EcExtCardFanEnable, 0, EcExtCardFanEnableBits);
  gExtFanCardReady = 1;
}

// The card is prepared at the first reading that finds it, and again at any
// later reading that finds the controller's prepared bit clear. A control
// read that timed out reads as 0xFF here, as the bus would have it.
uint32_t ReadExtensionFan(EcSequence& ec, uint8_t fanCode) {
  if (!ExtFanCardPresent()) {
    // The reading is "no card" whatever the controller does with this.
    if (gExtFanCardReady) {
      EcWrite(EcExtCardControl, 0);
      gExtFanCardReady = 0;
    }
    return 0;
  }
  uint8_t control = 0xFF;
  const bool controlRead = ec.TryRead(EcExtCardControl, control);
  if (!gExtFanCardReady || !(control & EcExtCardPrepared)) PrepareExtFanCard(ec, controlRead, control);
  ec.Write(EcFanSelect, fanCode);
  const uint8_t high = ec.Read(EcExtFanCountHigh);
  const uint8_t low = ec.Read(EcExtFanCountLow);
  return FanCount(high, low);
}

// Every reading of these bytes renews the controller's temperature set-up.
void PrepareTemperatureReading(EcSequence& ec) {
  ec.Write(EcPageSelect, EcPage0);
  ec.UpdateBits(EcTemperatureSetup, 0, EcTemperatureSetupBits);
  ec.Write(EcTemperatureSetupClear, 0);
}

void PrepareExtTemperatureReading(EcSequence& ec) {
  ec.Write(EcPageSelect, EcPage0);
  ec.Write(EcExtTemperatureSelect, EcExtTemperatureSelectAll);
}

int32_t DecodeEcTemperature(uint8_t byte) {
  const int32_t degrees = static_cast<int8_t>(byte);
  if (byte == kEcNoProbe || degrees < kEcColdest) return AbsentTemperature;
  return degrees * 10;
}

void Report(ItemRequest& request, uint32_t value) {
  request.Value = value;
  request.Status = StatusOk;
}

void ReportTemperature(ItemRequest& request, int32_t tenths) { Report(request, static_cast<uint32_t>(tenths)); }

}  // namespace

FanSpeedSensor::FanSpeedSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) {
    RegisterLow = row->RegisterLow;
    RegisterHigh = row->RegisterHigh;
  }
}

void FanSpeedSensor::Get(ItemRequest& request) {
  const uint8_t high = HwmWindowRead(RegisterHigh);
  const uint8_t low = HwmWindowRead(RegisterLow);
  Report(request, FanCount(high, low));
}

EcFanSpeedSensor::EcFanSpeedSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) {
    RegisterLow = row->RegisterLow;
    RegisterHigh = row->RegisterHigh;
  }
}

// Neither form selects a page: fan readings rely on page 0 being selected
// between operations.
void EcFanSpeedSensor::Get(ItemRequest& request) {
  EcSequence ec;
  if (Id() != CpuOptFanId) {
    const uint32_t speed = ReadExtensionFan(ec, RegisterLow);
    ReportReading(request, speed, ec.Answered());
    return;
  }
  const uint8_t high = ec.Read(RegisterHigh);
  const uint8_t low = ec.Read(RegisterLow);
  ReportReading(request, FanCount(high, low), ec.Answered());
}

TemperatureSensor::TemperatureSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) RegisterLow = row->RegisterLow;
}

void TemperatureSensor::Get(ItemRequest& request) {
  ReportTemperature(request, static_cast<int8_t>(HwmWindowRead(RegisterLow)) * 10);
}

EcTemperatureSensor::EcTemperatureSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) RegisterLow = row->RegisterLow;
}

// A set-up the controller did not take fails the reading as surely as its
// byte not coming: the byte would not be the reading asked for.
void EcTemperatureSensor::Get(ItemRequest& request) {
  EcSequence ec;
  switch (RegisterLow) {
    case EcChipsetTemperature:
    case EcTSensorTemperature:
    case EcAuxTemperature:
      PrepareTemperatureReading(ec);
      break;
    case EcExtTemperature1:
    case EcExtTemperature2:
    case EcExtTemperature3:
      // Without the card its bytes mean nothing; leave the controller alone.
      if (!ExtFanCardPresent()) {
        ReportTemperature(request, AbsentTemperature);
        return;
      }
      PrepareExtTemperatureReading(ec);
      break;
    default:
      break;
  }
  const int32_t tenths = DecodeEcTemperature(ec.Read(RegisterLow));
  ReportReading(request, static_cast<uint32_t>(tenths), ec.Answered());
}

VoltageSensor::VoltageSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) {
    RegisterLow = row->RegisterLow;
    DividerReference = row->DividerReference;
    DividerUpper = row->DividerUpper;
    DividerLower = row->DividerLower;
  }
}

// raw * 8 mV is the monitor's input; (U + L) / L scales it up to the rail,
// less the reference term. Every voltage row of the catalogue has L >= 1000.
void VoltageSensor::Get(ItemRequest& request) {
  uint32_t raw = HwmWindowRead(RegisterLow);
  // The graphics rail reads a raw 0 as two steps.
  if (Id() == CpuGraphicsVoltageId && raw == 0) raw = 2;
  const uint32_t scaled = (DividerUpper + DividerLower) * (raw * kMillivoltsPerStep) / DividerLower;
  const uint32_t reference = DividerReference * DividerUpper / DividerLower;
  Report(request, scaled - reference);
}

StandbyVoltageSensor::StandbyVoltageSensor(const ItemDescriptor& descriptor) : BoardItem(descriptor) {
  if (const SensorMapEntry* row = FindSensorRow(Id())) {
    RegisterLow = row->RegisterLow;
    RegisterHigh = row->RegisterHigh;
  }
}

void StandbyVoltageSensor::Get(ItemRequest& request) {
  EcSequence ec;
  uint8_t high, low;
  {
    EcPageScope page(ec, EcPage0);
    high = ec.Read(StandbyEcAddress(RegisterHigh));
    low = ec.Read(StandbyEcAddress(RegisterLow));
  }
  const uint32_t count = (static_cast<uint32_t>(high) << 8 | low) & kStandbyCountMask;
  ReportReading(request, count * kStandbyMicrovoltsPerCount / 1000, ec.Answered());
}
