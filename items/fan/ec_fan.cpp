// The extension fans' embedded-controller settings, by ExtFanSelector.
#include "items/fan/ec_fan.h"

#include "hw/ec.h"

namespace {

// One row ties a selector to the code written to EcFanSelect and to the fan's masks. The two masks
// differ because the registers lay their bits out differently: fan 1 is 0x01 in the fan-off and
// RPM-mode bits but 0x04 in the weighted-curve bits.
struct ExtFan {
  uint8_t EcFanCode;
  uint8_t Bit;           // in EcFanOffBits and EcFanRpmModeBits
  uint8_t WeightedBit;   // in EcFanWeightedCurveBits
};

// FindFan indexes this by distance from ExtFan1Selector, so rows must stay in selector order: 0xE1
// gives index 1 and code 0x0B.
constexpr ExtFan kExtFans[] = {{0x0A, 0x01, 0x04}, {0x0B, 0x02, 0x08}, {0x0C, 0x04, 0x10}};
// Ties the row count to the selector range, 0xE2 - 0xE0 + 1 = 3, so a selector that passes
// FindFan's range check has a row.
static_assert(sizeof(kExtFans) / sizeof(kExtFans[0]) == ExtFan3Selector - ExtFan1Selector + 1);

// A selector that names no extension fan selects this code.
constexpr uint8_t kNoFanCode = 0;

// The curve loop reads up to word 5 + 2 = 7, hence eight words. Word 1 is not used.
constexpr uint32_t kCurveWords = 8;
constexpr uint32_t kSwitchWords = 2;
constexpr uint32_t kToleranceWords = 3;

// Null for a selector outside the range. The callers differ on it: the weighted curve fails the
// request, the step and tolerance Sets select kNoFanCode, and the bit switches change no bit.
const ExtFan* FindFan(uint32_t selector) {
  if (selector < ExtFan1Selector || selector > ExtFan3Selector) return nullptr;
  return &kExtFans[selector - ExtFan1Selector];
}

uint8_t LowByte(uint32_t word) { return static_cast<uint8_t>(word); }

// The block's words when the caller's block holds at least `words` of them.
const uint32_t* BlockWords(const ItemRequest& request, uint32_t words) {
  // The size test uses the caller's BlockSize, so a Set that overwrites BlockSize must call this
  // first.
  if (!request.Block || request.BlockSize < words * sizeof(uint32_t)) return nullptr;
  return static_cast<const uint32_t*>(request.Block);
}

// The fan's bit, cleared and then set when `on`; any other selector changes
// no bit (and the caller writes the bits back all the same).
struct FanBitChange {
  uint8_t Clear = 0;
  uint8_t Set = 0;
};

// Fan 2 switched on gives Clear 0x02 and Set 0x02; switched off gives Clear 0x02 and Set 0.
// Clearing first lets one formula serve both directions.
FanBitChange ChangeFanBit(const ExtFan* fan, bool on) {
  if (!fan) return {};
  return {fan->Bit, on ? fan->Bit : uint8_t{0}};
}

// Shared by step up and step down, which differ just in the register address. Word 0 is the
// selector, word 1 the unit.
void StepUnitSet(ItemRequest& request, uint8_t address) {
  const uint32_t* block = BlockWords(request, kSwitchWords);
  // The needed size, 8 bytes, goes back to the caller even when the Set fails. Moved above
  // BlockWords, this line would make its size test pass for a short block.
  request.BlockSize = kSwitchWords * sizeof(uint32_t);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  const ExtFan* fan = FindFan(block[0]);
  EcSequence ec;
  // The fan is selected before the unit is written, because the register at address serves
  // whichever fan is selected.
  ec.Write(EcFanSelect, fan ? fan->EcFanCode : kNoFanCode);
  ec.Write(EcPageSelect, EcPage0);
  ec.Write(address, LowByte(block[1]));
  ReportTaken(request, ec.Answered());
}

}  // namespace

void WeightedFanCurveItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void WeightedFanCurveItem::Set(ItemRequest& request) { WeightedFanCurveSet(request); }
// Fan-off is the one item here whose Get goes through AcceptGetSet; the others answer
// UnsupportedGetSet.
void FanOffItem::Get(ItemRequest& request) { AcceptGetSet(request); }
void FanOffItem::Set(ItemRequest& request) { FanOffSet(request); }
void EcFanStepUpItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EcFanStepUpItem::Set(ItemRequest& request) { EcFanStepUpSet(request); }
void EcFanStepDownItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EcFanStepDownItem::Set(ItemRequest& request) { EcFanStepDownSet(request); }
void EcFanRpmModeItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EcFanRpmModeItem::Set(ItemRequest& request) { EcFanRpmModeSet(request); }
void EcFanRpmToleranceItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EcFanRpmToleranceItem::Set(ItemRequest& request) { EcFanRpmToleranceSet(request); }
void GpuTemperatureItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void GpuTemperatureItem::Set(ItemRequest& request) { GpuTemperatureSet(request); }

// Writes the fan's three register pairs, then switches its weighted curve on. BlockSize is left as
// the caller gave it.
void WeightedFanCurveSet(ItemRequest& request) {
  const uint32_t* block = BlockWords(request, kCurveWords);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  // Just the low byte is matched, so 0x1E0 also finds fan 1, whereas the step, RPM-mode and
  // tolerance Sets compare the whole word. An unknown selector fails before a fan is selected or a
  // curve register written.
  const ExtFan* fan = FindFan(LowByte(block[0]));
  if (!fan) {
    request.Status = StatusFailed;
    return;
  }
  ec.Write(EcPageSelect, EcPage0);
  ec.Write(EcFanSelect, fan->EcFanCode);
  // Each register pair takes one of words 5-7, then one of words 2-4.
  for (uint8_t pair = 0; pair < 3; ++pair) {
    // For pair 1, EcFanCurve0 + 2 takes word 6 and EcFanCurve0 + 3 takes word 3.
    ec.Write(static_cast<uint8_t>(EcFanCurve0 + 2 * pair), LowByte(block[5 + pair]));
    ec.Write(static_cast<uint8_t>(EcFanCurve0 + 2 * pair + 1), LowByte(block[2 + pair]));
  }
  // Nothing is cleared, so the other bits of this shared register stay. The enable bit comes last,
  // once the curve registers have been written.
  ec.UpdateBits(EcFanWeightedCurveBits, 0, fan->WeightedBit);
  ReportTaken(request, ec.Answered());
}

void FanOffSet(ItemRequest& request) {
  const uint32_t* block = BlockWords(request, kSwitchWords);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  // Page 0 is selected again between the read and the write-back; bits that
  // never came are not written back.
  const FanBitChange change = ChangeFanBit(FindFan(LowByte(block[0])), block[1] != 0);
  uint8_t bits = 0;
  // The read-modify-write is spelled out so that the page select can sit in the middle. With bits
  // 0x05 and fan 2 switched on, 0x07 is written back; switched off, 0x05 stays.
  const bool read = ec.TryRead(EcFanOffBits, bits);
  ec.Write(EcPageSelect, EcPage0);
  if (read) ec.Write(EcFanOffBits, static_cast<uint8_t>((bits & ~change.Clear) | change.Set));
  ReportTaken(request, ec.Answered());
}

void EcFanStepUpSet(ItemRequest& request) { StepUnitSet(request, EcFanStepUp); }
void EcFanStepDownSet(ItemRequest& request) { StepUnitSet(request, EcFanStepDown); }

void EcFanRpmModeSet(ItemRequest& request) {
  const uint32_t* block = BlockWords(request, kSwitchWords);
  request.BlockSize = kSwitchWords * sizeof(uint32_t);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  // An unknown selector yields an empty change: the request still goes to the controller and its
  // status depends on the answer alone.
  const FanBitChange change = ChangeFanBit(FindFan(block[0]), block[1] != 0);
  ec.UpdateBits(EcFanRpmModeBits, change.Clear, change.Set);
  ReportTaken(request, ec.Answered());
}

void EcFanRpmToleranceSet(ItemRequest& request) {
  const uint32_t* block = BlockWords(request, kToleranceWords);
  request.BlockSize = kToleranceWords * sizeof(uint32_t);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  EcSequence ec;
  ec.Write(EcPageSelect, EcPage0);
  const ExtFan* fan = FindFan(block[0]);
  ec.Write(EcFanSelect, fan ? fan->EcFanCode : kNoFanCode);
  // Two 16-bit values, high byte first; bits 16-31 are dropped.
  for (uint8_t i = 0; i < 2; ++i) {
    // A word of 0x00011234 puts 0x12 in the even register and 0x34 in the odd one. Word 1 fills
    // offsets 0 and 1, word 2 offsets 2 and 3.
    ec.Write(static_cast<uint8_t>(EcFanRpmTolerance0 + 2 * i), LowByte(block[1 + i] >> 8));
    ec.Write(static_cast<uint8_t>(EcFanRpmTolerance0 + 2 * i + 1), LowByte(block[1 + i]));
  }
  ReportTaken(request, ec.Answered());
}

// The temperature comes from request.Value, not from a block, so no size is tested; bits above the
// low byte are dropped.
void GpuTemperatureSet(ItemRequest& request) {
  EcSequence ec;
  {
    // The inner braces end the page scope before Answered is asked, so the status is taken after
    // the scope has closed.
    EcPageScope page(ec, EcPage2);
    ec.Write(EcGpuTemperature, LowByte(request.Value));
  }
  ReportTaken(request, ec.Answered());
}
