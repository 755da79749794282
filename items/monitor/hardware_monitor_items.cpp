// The hardware-monitor group: its header, the extension-fan-card presence
// item in "EXTFanCard" and the 25 sensors, in chain order. The checks below
// hold the rows to the sensor map and to the protocol's sensor codes.
#include "core/chains.h"
#include "core/protocol.h"
#include "core/storage.h"
#include "hw/ec_map.h"
#include "items/monitor/sensor_map.h"
#include "items/monitor/sensors.h"

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* Temperature = &ClassOf<TemperatureSensor>;
constexpr const ItemClass* EcTemperature = &ClassOf<EcTemperatureSensor>;
constexpr const ItemClass* FanSpeed = &ClassOf<FanSpeedSensor>;
constexpr const ItemClass* EcFanSpeed = &ClassOf<EcFanSpeedSensor>;
constexpr const ItemClass* Voltage = &ClassOf<VoltageSensor>;
constexpr const ItemClass* StandbyVoltage = &ClassOf<StandbyVoltageSensor>;

// Every sensor has ItemFlagBit29 and Step 1; the other columns are the row's.
constexpr ItemRow Sensor(ItemId id, const char* name, const ItemClass* cls, uint32_t defaultValue, int32_t base,
                         uint32_t count, int32_t min, int32_t max) {
  return {.Id = id,
          .Name = name,
          .Class = cls,
          .Flags = ItemFlagBit29,
          .Default = defaultValue,
          .Base = base,
          .Step = 1,
          .Count = count,
          .Min = static_cast<uint32_t>(min),
          .Max = static_cast<uint32_t>(max)};
}

constexpr ItemRow kHardwareMonitorItems[] = {
    {.Id = 0x060600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 3},
    {.Id = 0x06060050, .Name = "IsEXTFanCardExist", .Class = Variable, .Step = 1, .Count = 2,
     .Args = InVariable(ExtFanCardVariable, 0, 1)},
    //     ItemId      name                        class          Default   Base  Count   Min    Max
    Sensor(0x06030012, "CPU",                      Temperature,     750,   350,  701,   350,  1050),
    Sensor(0x06030014, "MotherBoard",              Temperature,     600,   350,  551,   350,   900),
    Sensor(0x06030028, "PCH",                      EcTemperature,  1000,   350,  951,   350,  1300),
    Sensor(0x06030030, "T_Sensor",                 EcTemperature,  1000,   350,  951,   350,  1300),
    Sensor(0x06030032, "EXT_Sensor1",              EcTemperature,  1000,   350,  951,   350,  1300),
    Sensor(0x06030034, "EXT_Sensor2",              EcTemperature,  1000,   350,  951,   350,  1300),
    Sensor(0x06030036, "EXT_Sensor3",              EcTemperature,  1000,   350,  951,   350,  1300),
    Sensor(0x06040013, "CPU fan",                  FanSpeed,          0,   200, 7001,   200,  7200),
    Sensor(0x06040073, "Chassis fan 1",            FanSpeed,          0,   200, 7001,   200,  7200),
    Sensor(0x06040083, "Chassis fan 2",            FanSpeed,          0,   200, 7001,   200,  7200),
    Sensor(0x060400A3, "AIO PUMP",                 FanSpeed,          0,   200, 7001,   200,  7200),
    Sensor(0x06040023, "CPU_OPT",                  EcFanSpeed,        0,   200, 7001,   200,  7200),
    Sensor(0x060400E2, "Extension fan 1",          EcFanSpeed,        0,   300, 6901,   300,  7200),
    Sensor(0x060400E3, "Extension fan 2",          EcFanSpeed,        0,   300, 6901,   300,  7200),
    Sensor(0x060400E4, "Extension fan 3",          EcFanSpeed,        0,   300, 6901,   300,  7200),
    Sensor(0x06020011, "CPU Core Voltage",         Voltage,           0,  -150, 1701,  -150,  1550),
    Sensor(0x06020061, "+12V",                     Voltage,           0, 10800, 2401, 10800, 13200),
    Sensor(0x06020062, "+5V",                      Voltage,           0,  4500, 1001,  4500,  5500),
    Sensor(0x06020063, "+3.3V",                    Voltage,           0,  2970,  661,  2970,  3630),
    Sensor(0x0602006D, "CPU VCCIO Voltage",        Voltage,           0,   700, 1101,   700,  1800),
    Sensor(0x06020070, "PCH Core Voltage",         Voltage,           0,   700, 1101,   700,  1800),
    Sensor(0x06020065, "CPU System Agent Voltage", Voltage,           0,   850,  251,   850,  1100),
    Sensor(0x0602006E, "DRAM Voltage",             Voltage,           0,  1100,  601,  1100,  1700),
    Sensor(0x06020072, "CPU Graphics Voltage",     Voltage,           0,     0, 2001,     0,  2000),
    Sensor(0x06020071, "CPU Standby Voltage",      StandbyVoltage,    0,   850,  201,   850,  1050),
};
static_assert(CountOf(kHardwareMonitorItems) == ItemGroupSizes[HardwareMonitorGroup]);

constexpr size_t kItemCount = CountOf(kHardwareMonitorItems);
constexpr size_t kFirstSensor = 2;

static_assert(kHardwareMonitorItems[SlotIsExtFanCardExist - HardwareMonitorSlots].Id == 0x06060050);

// Each sensor's range starts at Min and counts every value up to Max.
constexpr bool SensorRangesAreWhole() {
  for (size_t i = kFirstSensor; i < kItemCount; ++i) {
    const ItemRow& r = kHardwareMonitorItems[i];
    if (r.Base != static_cast<int32_t>(r.Min) || r.Count != r.Max - r.Min + 1) return false;
  }
  return true;
}
static_assert(SensorRangesAreWhole());

// Every sensor finds a map row, no two sensors share one, and a sensor's
// descriptor range is its normal range: in tenths for a temperature, whose
// Default is the top of the range, else as it stands ("CPU Core Voltage"
// starts below it).
constexpr bool SensorsMatchTheirMapRows() {
  for (size_t i = kFirstSensor; i < kItemCount; ++i) {
    const ItemRow& r = kHardwareMonitorItems[i];
    const size_t index = SensorRowIndex(r.Id);
    if (index == SensorMapSearchedRows) return false;
    for (size_t j = kFirstSensor; j < i; ++j)
      if (SensorRowIndex(kHardwareMonitorItems[j].Id) == index) return false;
    const SensorMapEntry& row = BoardSensorMap[index];
    const bool inTenths = r.Min == row.NormalLow * 10 && r.Default == row.NormalHigh * 10;
    const bool asItStands = r.Max == row.NormalHigh && (r.Min == row.NormalLow || r.Id == 0x06020011);
    if (!inTenths && !asItStands) return false;
  }
  return kItemCount - kFirstSensor == SensorMapSearchedRows;
}
static_assert(SensorsMatchTheirMapRows());

// A voltage sensor takes its divider from its map row, and divides by its
// lower resistor: each voltage row has one of at least 1000 (checked where
// classes compare at compile time).
constexpr bool VoltageRowsHaveADivider() {
  if constexpr (ClassesCompareAtCompileTime)
    for (size_t i = kFirstSensor; i < kItemCount; ++i) {
      const ItemRow& r = kHardwareMonitorItems[i];
      if (r.Class == Voltage && BoardSensorMap[SensorRowIndex(r.Id)].DividerLower < 1000) return false;
    }
  return true;
}
static_assert(VoltageRowsHaveADivider());

constexpr const SensorMapEntry& kStandbyRow = BoardSensorMap[SensorRowIndex(0x06020071)];
static_assert(StandbyEcAddress(kStandbyRow.RegisterHigh) == EcStandbyVoltageHigh &&
              StandbyEcAddress(kStandbyRow.RegisterLow) == EcStandbyVoltageLow);

// Each protocol code's slot holds the item the code names.
template <size_t N>
constexpr bool CodesNameTheirItems(const SensorCode (&codes)[N]) {
  for (const SensorCode& c : codes)
    if (c.Slot < HardwareMonitorSlots || c.Slot >= HardwareMonitorSlots + kItemCount ||
        kHardwareMonitorItems[c.Slot - HardwareMonitorSlots].Id != c.Id)
      return false;
  return true;
}
static_assert(CodesNameTheirItems(kTemperatureCodes));
static_assert(CodesNameTheirItems(kVoltageCodes));
static_assert(CodesNameTheirItems(kFanSpeedCodes));

}  // namespace

const ItemGroup kHardwareMonitorGroup = GroupOf<kHardwareMonitorItems, HardwareMonitorSlots>;

InitStep InitHardwareMonitorItems() { return ItemStep<kHardwareMonitorItems, HardwareMonitorSlots>(); }
