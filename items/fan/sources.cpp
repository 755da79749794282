// The temperature source table and the reading of a source in whole degrees.
#include "items/fan/sources.h"

#include "hw/ec.h"
#include "hw/hwm_window.h"
#include "hw/sio_hwm.h"

namespace {

// Maps a fan's temperature source, given as an item id, to its hardware codes, and reads that
// source in whole degrees. Both code look-ups go through FindRow, which tries the fixed table,
// then the numbered range, then a catch-all row, so an unknown id still gets codes. The reading
// ignores the table and switches on the id itself, so a new source needs a row and a case.
struct SourceRow {
  ItemId Source;
  TemperatureSource Codes;
  uint8_t Code;  // TemperatureSourceCode, 0 where the source has none
};

constexpr SourceRow kTemperatureSourceTable[] = {
    {SourceCpu, {0x0B, 0x1C, 0}, 0x4B},
    {SourceMotherBoard, {0x0C, 0x01, 1}, 0x4C},
    {SourceUnnamed26, {0x0E, 0x1F, 1}, 0x4E},
    {SourcePch, {0x0A, 0x1F, 1}, 0x4A},
    {SourceTSensor, {0x0D, 0x1F, 1}, 0x4D},
    {SourceExtSensor1, {0x10, 0x1F, 1}, 0x50},
    {SourceExtSensor2, {0x11, 0x1F, 1}, 0x51},
    {SourceExtSensor3, {0x12, 0x1F, 1}, 0x52},
    {SourceUnnamed75, {0x13, 0x04, 1}, 0x53},
    {SourceUnnamed76, {0x14, 0x06, 1}, 0x54},
    {SourceGpu, {0x32, 0x1F, 1}, 0x72},
    {MultiSourceMarker, {0x00, 0x1F, 1}, 0},
};
constexpr uint32_t kNumberedSources = 10;
constexpr uint8_t kNumberedHwmValue = 0x1F;
constexpr SourceRow kOtherSource = {0, {0x00, 0x01, 1}, 0};

constexpr uint8_t kSourceCodeBit = 0x40;
static_assert(kTemperatureSourceTable[0].Code == (kTemperatureSourceTable[0].Codes.SourceCode | kSourceCodeBit));

// The "MotherBoard" probe's byte in the hardware-monitor window.
constexpr uint8_t kMotherBoardRegister = 0x20;
constexpr uint8_t kHighestValidDegree = 0x7F;

SourceRow FindRow(ItemId source) {
  for (const SourceRow& row : kTemperatureSourceTable)
    if (row.Source == source) return row;
  // The comparison is unsigned, so an id below the base wraps to a large value and fails too.
  // 0x060300F3 gives source code 3; 0x060300FA gives 10 and falls to the catch-all row.
  if (source - SourceNumberedBase < kNumberedSources)
    return {source, {static_cast<uint8_t>(source - SourceNumberedBase), kNumberedHwmValue, 1}, 0};
  return kOtherSource;
}

// Bytes from 0x80 up, negative if taken as signed, become 0; 0x7F passes as 127.
uint8_t Valid(uint8_t byte) { return byte <= kHighestValidDegree ? byte : 0; }

}  // namespace

TemperatureSource FindTemperatureSource(ItemId source) { return FindRow(source).Codes; }

uint8_t TemperatureSourceCode(ItemId source) {
  const SourceRow row = FindRow(source);
  // Code only decides whether there is a result; the value is rebuilt from SourceCode, as 0x32 |
  // 0x40 = 0x72 for SourceGpu.
  return row.Code ? static_cast<uint8_t>(row.Codes.SourceCode | kSourceCodeBit) : 0;
}

// Each controller reading selects its page (page 0 too) and selects page 0
// again after its byte.
uint8_t ReadFanTemperatureSource(ItemId source, EcSequence& ec) {
  switch (source) {
    case SourceGpu: {
      EcPageScope page(ec, EcPage2);
      return Valid(ec.Read(EcGpuTemperature));
    }
    case SourceMotherBoard:
      return Valid(HwmWindowRead(kMotherBoardRegister));
    case SourcePch:
    case SourceTSensor: {
      // Whole-byte set-up: unlike the sensor items, these readings do not
      // keep the register's other bits.
      EcPageScope page(ec, EcPage0);
      ec.Write(EcTemperatureSetup, EcTemperatureSetupAll);
      ec.Write(EcTemperatureSetupClear, 0);
      return Valid(ec.Read(source == SourcePch ? EcChipsetTemperature : EcTSensorTemperature));
    }
    case SourceExtSensor1:
    case SourceExtSensor2:
    case SourceExtSensor3: {
      // PrepareExtFanCard sets this bit during an extension fan reading; while it is clear, the
      // source reads 0 and nothing is written.
      if (!(ec.Read(EcExtCardControl) & EcExtCardPrepared)) return 0;
      EcPageScope page(ec, EcPage0);
      ec.Write(EcExtTemperatureSelect, EcExtTemperatureSelectAll);
      const uint8_t address = source == SourceExtSensor1   ? EcExtTemperature1
                              : source == SourceExtSensor2 ? EcExtTemperature2
                                                           : EcExtTemperature3;
      return Valid(ec.Read(address));
    }
    default:
      // SourceCpu, the unnamed, the numbered and unknown ids all end here.
      HwmSelectBank(HwmCpuTemperatureBank);
      return HwmReadSelected(HwmCpuTemperature);
  }
}
