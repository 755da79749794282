// The device group's classes: the charger mode, USB battery charging on top
// of the "ASMUSB31BC" setting, and the EC watchdog.
#include "items/board/devices.h"

#include "core/chains.h"
#include "core/storage.h"
#include "hw/cmos.h"
#include "hw/ec.h"
#include "items/board/usb_charging.h"
#include "platform/module_state.h"

TORVANE_MODULE_STATE constinit uint8_t gChargerMode = 0;

// The CMOS bit is written, never read back: Get reports what Set was given.
void ChargerItem::Get(ItemRequest& request) {
  request.Status = StatusOk;
  request.Value = gChargerMode;
}

void ChargerItem::Set(ItemRequest& request) {
  const uint8_t mode = static_cast<uint8_t>(request.Value);
  request.Status = StatusOk;
  gChargerMode = mode;
  if (mode == ChargerModeOn) CmosUpdate(CmosChargerIndex, 0xFF, CmosChargerOn);
  if (mode == ChargerModeOff) CmosUpdate(CmosChargerIndex, static_cast<uint8_t>(~CmosChargerOn), 0);
}

// A setting that could not be read is a failure, not a "disabled": the
// stored item's failure is handed on, with Value 0. An item that was never
// built reads as 0.
void UsbBatteryChargingItem::Get(ItemRequest& request) {
  BoardItem* setting = ItemSlot(SlotAsmUsb31Bc);
  ItemRequest stored = {};
  if (setting) setting->Get(stored);
  request.Value = stored.Value;
  request.Status = setting && stored.Status == StatusFailed ? StatusFailed : StatusOk;
}

// Only the value 1 enables, on both paths. A store that failed and an apply
// the controller abandoned are reported; the controller is applied after a
// failed store all the same.
void UsbBatteryChargingItem::Set(ItemRequest& request) {
  const uint8_t enable = request.Value == 1 ? 1 : 0;
  bool done = true;
  if ((request.Flags & StoreFlag) && SetThroughSlot(SlotAsmUsb31Bc, enable) == StatusFailed) done = false;
  if ((request.Flags & ApplyFlag) && !ApplyUsbBatteryCharging(enable)) done = false;
  ReportTaken(request, done);
}

void EcWatchdogItem::Set(ItemRequest& request) {
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  ec.Write(EcWatchdog, EcWatchdogCode(static_cast<uint8_t>(request.Value)));
  ReportTaken(request, ec.Answered());
}
