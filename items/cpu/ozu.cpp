// The Ozu overclocking items' operations, which reach items of other groups
// through their slots.
#include "items/cpu/ozu.h"

#include "core/chains.h"
#include "items/cpu/overclocking.h"
#include "platform/platform.h"

namespace {

template <size_t N>
void ClearRatios(const SlotIndex (&slots)[N]) {
  for (const SlotIndex slot : slots) SetThroughSlot(slot, 0);
}

constexpr SlotIndex kSingleRatio[] = {SlotSingleCoreRatio};
constexpr SlotIndex kPerCoreRatios[] = {SlotCoreRatio1, SlotCoreRatio2, SlotCoreRatio3, SlotCoreRatio4};

}  // namespace

// The core voltage field is read first, through its own item and cache; an
// absent item counts as 0.
void OzuOverclockingItem::Get(ItemRequest& request) {
  ItemRequest voltage = {};
  if (BoardItem* item = ItemSlot(SlotCoreVoltageField)) item->Get(voltage);
  GetWithoutDefaultStatus(*this, request);
  if (request.Status != StatusFailed && voltage.Value != 0) request.Value = OzuModeManual;
}

void OzuOverclockingItem::Set(ItemRequest& request) { SetReportOk(*this, request); }

void CustomRatioItem::Get(ItemRequest& request) {
  request.Value = CustomRatioReported;
  request.Status = StatusOk;
}

// The ratios are cleared and the marker set whether or not the value was to
// be stored. The marker is set through the caller's own request, which the
// caller gets back with Value 1 and StoreFlag. The status is the store's:
// StatusFailed when a value to be stored did not reach it.
void CustomRatioItem::Set(ItemRequest& request) {
  const uint32_t mode = request.Value;
  if (mode == CustomRatioUnchanged) {
    request.Status = StatusOk;
    return;
  }
  SetReportOk(*this, request);
  const uint32_t stored = request.Status;
  if (mode == CustomRatioSingleRatio)
    ClearRatios(kSingleRatio);
  else if (mode == CustomRatioPerCoreRatios)
    ClearRatios(kPerCoreRatios);
  else
    return;
  request.Flags |= StoreFlag;
  request.Value = 1;
  if (BoardItem* marker = ItemSlot(SlotTuningChangeMarker)) marker->Set(request);
  request.Status = stored;
}
