// LowSpeedSwitchItem: the pads, the bank's curve registers and the embedded
// controller's low-speed threshold and mode of each switched fan.
#include "items/fan/low_speed.h"

#include "hw/ec.h"
#include "hw/memory.h"
#include "hw/port.h"
#include "hw/superio.h"
#include "items/fan/source_lists.h"
#include "items/fan/sources.h"

namespace {

struct Pad {
  uint8_t Port;
  uint16_t Offset;
};

constexpr uint8_t kNoList = 0xFF;

struct LowSpeedFan {
  ItemId Switch;
  Pad StatusPad;
  Pad AuxPad;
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
uint8_t gPadPrepared[kLowSpeedFans];

// Held at 0 while the curve is written.
constexpr uint8_t kCurveHolds[] = {0x03, 0x04, 0x66};
constexpr uint8_t kCurveRegisters[8] = {0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29, 0x2A};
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

PhysicalPointer PadRegister(Pad pad) { return PhysicalPointer(GpioPadBase | (uint64_t{pad.Port} << 16) | pad.Offset); }

void PadDrive(Pad pad, bool high) {
  const PhysicalPointer reg = PadRegister(pad);
  reg.Write8(1, static_cast<uint8_t>((reg.Read8(1) & ~GpioPadOutputDisable) | GpioPadInputDisable));
  const uint8_t level = reg.Read8(0);
  reg.Write8(0, static_cast<uint8_t>(high ? level | GpioPadLevel : level & ~GpioPadLevel));
}

void PadRelease(Pad pad) {
  const PhysicalPointer reg = PadRegister(pad);
  reg.Write8(1, static_cast<uint8_t>((reg.Read8(1) & ~GpioPadInputDisable) | GpioPadOutputDisable));
}

// Enter, select the device, clear the mask in the register named once, leave.
void SioClearBits(uint8_t device, uint8_t reg, uint8_t mask) {
  SioConfigMode config;
  SioSelectDevice(device);
  PortWrite8(SioIndexPort, reg);
  PortWrite8(SioDataPort, static_cast<uint8_t>(PortRead8(SioDataPort) & ~mask));
}

// The hottest of the first sources; 0, reading nothing, for an empty list or
// one longer than the controller follows.
uint8_t HottestSource(const uint32_t* sources, uint32_t count) {
  if (count == 0 || count > kMaxReadSources) return 0;
  uint8_t hottest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t t = ReadFanTemperatureSource(sources[i]);
    if (i == 0 || t > hottest) hottest = t;
  }
  return hottest;
}

void WriteCurve(const uint8_t (&curve)[8]) {
  for (uint32_t i = 0; i < 8; ++i) HwmWriteSelected(kCurveRegisters[i], curve[i]);
}

void ApplyAutomatic(const LowSpeedFan& fan, const LowSpeedRecord& record, const uint32_t* sources, uint32_t count) {
  const uint8_t threshold = record.HotCurve[0];
  const uint8_t t = HottestSource(sources, count);
  HwmSelectBank(fan.Bank);  // a "CPU" reading leaves bank 0 selected
  EcWrite(EcFanLowSpeedThreshold, threshold);
  uint8_t held[sizeof(kCurveHolds)];
  for (uint32_t i = 0; i < sizeof(kCurveHolds); ++i) HwmReadRegister(fan.Bank, kCurveHolds[i], held[i]);
  for (uint8_t reg : kCurveHolds) HwmWriteRegister(fan.Bank, reg, 0);
  if (t > threshold) {
    PadDrive(fan.StatusPad, true);
    PadDrive(fan.AuxPad, true);
    EcWrite(EcFanLowSpeedMode, kEcModeHot);
    WriteCurve(record.HotCurve);
  } else {
    PadDrive(fan.AuxPad, false);
    EcWrite(EcFanLowSpeedMode, kEcModeCool);
    for (uint32_t i = kCoolPrefillFirst; i < 8; ++i) HwmWriteSelected(kCurveRegisters[i], 0xFF);
    PadDrive(fan.StatusPad, false);
    WriteCurve(record.CoolCurve);
  }
  for (uint32_t i = 0; i < sizeof(kCurveHolds); ++i) HwmWriteRegister(fan.Bank, kCurveHolds[i], held[i]);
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
  const PhysicalPointer pad = PadRegister(fan->StatusPad);
  if (pad.Read8(1) != kPadIsInput) request.Value = pad.Read8(0) == kPadDrivesHigh ? 1 : 0;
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

  item.LastMode = record.Mode;
  item.LastSubMode = record.SubMode;
  EcWrite(EcPageSelect, EcPage0);
  EcWrite(EcFanSelect, fan->EcFanCode);
  if (!gPadPrepared[index]) {
    PadRelease(fan->AuxPad);
    EcWrite(EcFanLowSpeedMode, kEcModeHot);
    gPadPrepared[index] = 1;
  }
  SioClearBits(SioFanSourceDevice, SioFanSourceControl, SioFanSourceUnlock);
  HwmSelectBank(fan->Bank);
  switch (item.LastMode) {
    case LowSpeedAutomatic:
      ApplyAutomatic(*fan, record, sources, count);
      break;
    case LowSpeedForced:
      EcWrite(EcFanLowSpeedMode, kEcModeOff);
      if (item.LastSubMode == 0) {
        PadDrive(fan->AuxPad, false);
        PadDrive(fan->StatusPad, false);
      } else if (item.LastSubMode == 1) {
        PadDrive(fan->StatusPad, true);
        PadDrive(fan->AuxPad, true);
      }
      break;
    case LowSpeedReleased:
      EcWrite(EcFanLowSpeedMode, kEcModeOff);
      PadRelease(fan->AuxPad);
      PadDrive(fan->StatusPad, false);
      break;
    default:
      break;
  }
  SioSetBits(SioFanSourceDevice, SioFanSourceControl, SioFanSourceUnlock);
  request.Status = StatusOk;
}
