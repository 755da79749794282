// LowSpeedSwitchItem: the pads, the bank's curve registers and the embedded
// controller's low-speed threshold and mode of each switched fan.
#include "items/fan/low_speed.h"

#include "hw/ec.h"
#include "hw/gpio.h"
#include "hw/sio_hwm.h"
#include "hw/superio.h"
#include "items/fan/source_lists.h"
#include "items/fan/sources.h"
#include "platform/module_state.h"

namespace {

constexpr uint8_t kNoList = 0xFF;

struct LowSpeedFan {
  ItemId Switch;
  GpioPad StatusPad;
  GpioPad AuxPad;
  uint8_t EcFanCode;
  uint8_t Bank;
  uint8_t List;  // FanSourceList index, or kNoList for the CPU fan's one source
};

// Each row's index is its fan's gPadPrepared byte.
constexpr LowSpeedFan kLowSpeedFanTable[] = {
    {0x040D001D, {0xAF, 0x538}, {0xAE, 0x4A8}, 0, 2, kNoList},
    {0x040D007D, {0xAE, 0x550}, {0xAE, 0x488}, 1, 1, 0},
    {0x040D006D, {0xAE, 0x470}, {0xAE, 0x490}, 2, 3, 1},
};
constexpr uint32_t kLowSpeedFans = sizeof(kLowSpeedFanTable) / sizeof(kLowSpeedFanTable[0]);

// Set once a fan's AuxPad and controller mode were first prepared.
TORVANE_MODULE_STATE constinit uint8_t gPadPrepared[kLowSpeedFans] = {};

constexpr uint8_t kCoolPrefillFirst = 4;  // registers 0x27-0x2A get 0xFF first in the cool branch

constexpr uint8_t kEcModeOff = 0x00;  // forced or released
constexpr uint8_t kEcModeCool = 0x01;
constexpr uint8_t kEcModeHot = 0x02;  // also at first preparation

constexpr uint8_t kPadIsInput = GpioPadOutputDisable;
constexpr uint8_t kPadDrivesHigh = GpioPadLevel;
constexpr uint8_t kMaxReadSources = 3;

const LowSpeedFan* FindFan(ItemId id, uint32_t& index) {
  for (index = 0; index < kLowSpeedFans; ++index)
    if (kLowSpeedFanTable[index].Switch == id) return &kLowSpeedFanTable[index];
  return nullptr;
}

// The hottest of the first sources; 0, reading nothing, for an empty list or
// one longer than the controller follows.
uint8_t HottestSource(EcSequence& ec, const uint32_t* sources, uint32_t count) {
  if (count == 0 || count > kMaxReadSources) return 0;
  uint8_t hottest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t t = ReadFanTemperatureSource(sources[i], ec);
    if (i == 0 || t > hottest) hottest = t;
  }
  return hottest;
}

void WriteCurve(const uint8_t (&curve)[HwmFanCurvePoints]) {
  for (uint32_t i = 0; i < HwmFanCurvePoints; ++i) HwmWriteSelected(HwmFanCurve[i], curve[i]);
}

// A temperature that never came counts as 0, cool: the curves are written
// all the same, and the Set reports the failure.
void ApplyAutomatic(EcSequence& ec, const LowSpeedFan& fan, const LowSpeedRecord& record, const uint32_t* sources,
                    uint32_t count) {
  const uint8_t threshold = record.HotCurve[0];
  const uint8_t t = HottestSource(ec, sources, count);
  HwmSelectBank(fan.Bank);  // a "CPU" reading leaves bank 0 selected
  ec.Write(EcFanLowSpeedThreshold, threshold);
  uint8_t held[sizeof(HwmFanCurveHolds)];
  for (uint32_t i = 0; i < sizeof(HwmFanCurveHolds); ++i) HwmReadRegister(fan.Bank, HwmFanCurveHolds[i], held[i]);
  for (uint8_t reg : HwmFanCurveHolds) HwmWriteRegister(fan.Bank, reg, 0);
  if (t > threshold) {
    GpioPadDrive(fan.StatusPad, true);
    GpioPadDrive(fan.AuxPad, true);
    ec.Write(EcFanLowSpeedMode, kEcModeHot);
    WriteCurve(record.HotCurve);
  } else {
    GpioPadDrive(fan.AuxPad, false);
    ec.Write(EcFanLowSpeedMode, kEcModeCool);
    for (uint32_t i = kCoolPrefillFirst; i < HwmFanCurvePoints; ++i) HwmWriteSelected(HwmFanCurve[i], 0xFF);
    GpioPadDrive(fan.StatusPad, false);
    WriteCurve(record.CoolCurve);
  }
  for (uint32_t i = 0; i < sizeof(HwmFanCurveHolds); ++i) HwmWriteRegister(fan.Bank, HwmFanCurveHolds[i], held[i]);
}

}  // namespace

void LowSpeedSwitchItem::Get(ItemRequest& request) { LowSpeedSwitchGet(*this, request); }
void LowSpeedSwitchItem::Set(ItemRequest& request) { LowSpeedSwitchSet(*this, request); }

void LowSpeedSwitchGet(LowSpeedSwitchItem& item, ItemRequest& request) {
  uint32_t index;
  const LowSpeedFan* fan = FindFan(item.Id(), index);
  if (!fan) {
    request.Status = StatusFailed;
    return;
  }
  if (GpioPadRead(fan->StatusPad, GpioPadBufferByte) != kPadIsInput)
    request.Value = GpioPadRead(fan->StatusPad, GpioPadLevelByte) == kPadDrivesHigh ? 1 : 0;
  request.Status = StatusOk;
}

void LowSpeedSwitchSet(LowSpeedSwitchItem& item, ItemRequest& request) {
  // A caller's block shorter than the record is refused before it is read.
  const bool recordFits = request.Block && request.BlockSize >= sizeof(LowSpeedRecord);
  request.BlockSize = sizeof(LowSpeedRecord);
  uint32_t index;
  const LowSpeedFan* fan = FindFan(item.Id(), index);
  if (!fan || !recordFits) {
    request.Status = StatusFailed;
    return;
  }
  const auto& record = *static_cast<const LowSpeedRecord*>(request.Block);

  static constexpr uint32_t kCpuSources[] = {SourceCpu};
  const uint32_t* sources = kCpuSources;
  uint32_t count = 1;
  if (fan->List != kNoList) {
    const FanSourceListItem* list = FanSourceList(fan->List);
    sources = list ? list->Sources : nullptr;
    count = list ? list->SourceCount : 0;
  }

  EcSequence ec;
  item.LastMode = record.Mode;
  item.LastSubMode = record.SubMode;
  ec.Write(EcPageSelect, EcPage0);
  ec.Write(EcFanSelect, fan->EcFanCode);
  if (!gPadPrepared[index]) {
    GpioPadRelease(fan->AuxPad);
    ec.Write(EcFanLowSpeedMode, kEcModeHot);
    gPadPrepared[index] = 1;
  }
  SioClearBits(SioFanSourceDevice, SioFanSourceControl, SioFanSourceUnlock);
  HwmSelectBank(fan->Bank);
  switch (item.LastMode) {
    case LowSpeedAutomatic:
      ApplyAutomatic(ec, *fan, record, sources, count);
      break;
    case LowSpeedForced:
      ec.Write(EcFanLowSpeedMode, kEcModeOff);
      if (item.LastSubMode == 0) {
        GpioPadDrive(fan->AuxPad, false);
        GpioPadDrive(fan->StatusPad, false);
      } else if (item.LastSubMode == 1) {
        GpioPadDrive(fan->StatusPad, true);
        GpioPadDrive(fan->AuxPad, true);
      }
      break;
    case LowSpeedReleased:
      ec.Write(EcFanLowSpeedMode, kEcModeOff);
      GpioPadRelease(fan->AuxPad);
      GpioPadDrive(fan->StatusPad, false);
      break;
    default:
      break;
  }
  SioSetBits(SioFanSourceDevice, SioFanSourceControl, SioFanSourceUnlock);
  ReportTaken(request, ec.Answered());
}
