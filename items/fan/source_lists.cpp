// Source lists, the multi-source switch and the programming of a fan
// channel's temperature source.
#include "items/fan/source_lists.h"

#include "hw/ec.h"
#include "hw/sio_hwm.h"
#include "hw/superio.h"
#include "items/fan/sources.h"

namespace {

// Links the Id a caller names to the list item that stores its sources and to the channel that
// gets programmed.
struct SourceListRow {
  ItemId FanKey;  // the fan's switch or marker item, used as a key only
  uint8_t List;   // index of its list item
  uint8_t Channel;
};

// List indexes do not follow row order: key 0x04070050 uses list 6 and key 0x04070030 list 5. For
// example, 0x040700F0 leads to list 2, item 0x04070082, and channel 5. A channel named here needs
// a row in kFanChannelTable, or its list is stored but nothing is programmed.
constexpr SourceListRow kSourceListTable[] = {
    {0x04070070, 0, 1}, {0x04070060, 1, 2}, {0x04070050, 6, 3}, {0x040700F0, 2, 5},
    {0x040700F2, 3, 6}, {0x040700F4, 4, 7}, {0x04070030, 5, 13},
};

// Bank and SourceFlagBit are read only when HardwareMonitor is true; in the other rows their zeros
// are fillers.
struct FanChannelRow {
  uint8_t Channel;
  uint8_t EcFanCode;
  uint8_t EnableRegister;
  uint8_t EnableMask;
  bool HardwareMonitor;  // channels 1-3 have a bank and a bit of EcChannelSourceFlags
  uint8_t Bank;
  uint8_t SourceFlagBit;
};

// Channels 5-7 carry the same fan codes, 0x0A-0x0C, as the extension fans in ec_fan.cpp. Their
// enable bits share EcFanWeightedCurveBits with the weighted-curve switch, so that register is
// changed by bit updates, not by whole writes.
constexpr FanChannelRow kFanChannelTable[] = {
    {1, 0x01, EcSourceEnable, 0x02, true, 1, 0},
    {2, 0x02, EcSourceEnable, 0x04, true, 3, 1},
    {3, 0x03, EcSourceEnable, 0x08, true, 8, 2},
    {5, 0x0A, EcFanWeightedCurveBits, 0x01, false, 0, 0},
    {6, 0x0B, EcFanWeightedCurveBits, 0x02, false, 0, 0},
    {7, 0x0C, EcFanWeightedCurveBits, 0x04, false, 0, 0},
    {13, 0x0D, EcFanWeightedCurveBits, 0x20, false, 0, 0},
};

// Bits 5-7 of the source select survive a change of source: 0xA1 with a new value of 0x03 becomes
// 0xA3. A new value must fit in the low five bits, or it would alter the kept ones.
constexpr uint8_t kSourceSelectKept = 0xE0;

const SourceListRow* FindSourceList(ItemId fanKey) {
  for (const SourceListRow& row : kSourceListTable)
    if (row.FanKey == fanKey) return &row;
  return nullptr;
}

const FanChannelRow* FindChannel(uint8_t channel) {
  for (const FanChannelRow& row : kFanChannelTable)
    if (row.Channel == channel) return &row;
  return nullptr;
}

// Sources whose controller needs no source-enable bit.
bool IsDirectSource(ItemId source) {
  // Matters for channels 1-3 only, where a direct source clears the enable bit and others,
  // MultiSourceMarker included, set it.
  return source == SourceCpu || source == SourceMotherBoard || source == SourceUnnamed75 ||
         source == SourceUnnamed76;
}

// The selected fan's source codes. Extension channels name the unused code
// once more at the end.
void WriteFanSourceCodes(EcSequence& ec, ItemId source, ItemId s1, ItemId s2, ItemId s3, bool closeUnused) {
  // With the marker the sources come from s1-s3, and source itself is not looked up here. For a
  // two-source list s3 is 0, and the code found for Id 0 goes into the third register.
  if (source == MultiSourceMarker) {
    ec.Write(EcFanSourceCode0, TemperatureSourceCode(s1));
    ec.Write(EcFanSourceCode1, TemperatureSourceCode(s2));
    ec.Write(EcFanSourceCode2, TemperatureSourceCode(s3));
  } else {
    // A single source fills the first code and zeroes codes 1, 2, 4 and 5, so nothing from an
    // earlier multi-source list remains in them.
    ec.Write(EcFanSourceCode0, FindTemperatureSource(source).SourceCode);
    ec.Write(EcFanSourceUnused, 0xFF);
    ec.Write(EcFanSourceCode1, 0);
    ec.Write(EcFanSourceCode4, 0);
    ec.Write(EcFanSourceCode2, 0);
    ec.Write(EcFanSourceCode5, 0);
  }
  if (closeUnused) ec.Write(EcFanSourceUnused, 0xFF);
}

}  // namespace

// Sources has no initializer of its own, so the constructor fills it with end marks.
FanSourceListItem::FanSourceListItem(const ItemDescriptor& descriptor) : StatusOnlyItem(descriptor) {
  for (uint32_t& source : Sources) source = SourceListEnd;
}

FanSourceListItem* FanSourceList(uint8_t index) {
  // The cast relies on the slot order checked at compile time beside the item table. The index is
  // not tested here, so callers must keep it below FanSourceListCount.
  return static_cast<FanSourceListItem*>(ItemSlot(static_cast<SlotIndex>(FanSourceListSlots + index)));
}

void MultiSourceSwitchItem::Get(ItemRequest& request) { MultiSourceSwitchGet(request); }
void MultiSourceSwitchItem::Set(ItemRequest& request) { MultiSourceSwitchSet(request); }

// A Get without a block has nowhere to answer: it writes nothing and fails.
void MultiSourceSwitchGet(ItemRequest& request) {
  auto* block = static_cast<uint32_t*>(request.Block);
  if (!block) {
    request.Status = StatusFailed;
    return;
  }
  // The fan key arrives in request.Value; the block is used for the answer alone.
  const SourceListRow* row = FindSourceList(request.Value);
  const FanSourceListItem* list = row ? FanSourceList(row->List) : nullptr;
  request.Status = StatusOk;
  // An unknown fan is answered as an empty list with StatusOk, not as a failure.
  if (!list) {
    block[0] = SourceListEnd;
    request.BlockSize = sizeof(uint32_t);
    return;
  }
  for (uint8_t i = 0; i < list->SourceCount; ++i) block[i] = list->Sources[i];
  block[list->SourceCount] = SourceListEnd;
  // The size counts the sources without the end mark: two sources give 8 bytes, and an empty list
  // gives 0.
  request.BlockSize = static_cast<uint32_t>(sizeof(uint32_t) * list->SourceCount);
}

void MultiSourceSwitchSet(ItemRequest& request) {
  // Set first, so the early returns below answer StatusOk with nothing stored or programmed.
  request.Status = StatusOk;
  const auto* block = static_cast<const uint32_t*>(request.Block);
  // Whole words only: a trailing part word lies past the caller's block. A
  // missing block holds no words, whatever BlockSize says.
  const uint32_t words = block ? request.BlockSize / uint32_t{sizeof(uint32_t)} : 0;
  // Counts the words before the end mark, or all whole words if there is none. The block {key, a,
  // b, end} gives count 3, that is two sources.
  uint32_t count = 0;
  while (count < words && block[count] != SourceListEnd) ++count;
  // At least the fan key and one source are needed.
  if (count < 2) return;
  const uint32_t sources = count - 1;
  const SourceListRow* row = FindSourceList(block[0]);
  FanSourceListItem* list = row ? FanSourceList(row->List) : nullptr;
  if (!list) return;
  if (sources <= SourceListMax) list->SourceCount = static_cast<uint8_t>(sources);
  // Word 0 is the key, so source i is word i + 1. The second bound keeps the copy within
  // SourceCount, which never exceeds SourceListMax.
  for (uint32_t i = 0; i < sources && i < list->SourceCount; ++i) list->Sources[i] = block[i + 1];
  // Two or three sources are programmed together under MultiSourceMarker. For any other count the
  // first source alone is programmed.
  bool taken;
  if (sources == 3)
    taken = ApplyFanTemperatureSource(MultiSourceMarker, row->Channel, block[1], block[2], block[3]);
  else if (sources == 2)
    taken = ApplyFanTemperatureSource(MultiSourceMarker, row->Channel, block[1], block[2], 0);
  else
    taken = ApplyFanTemperatureSource(block[1], row->Channel, 0, 0, 0);
  // The list was stored before programming, so it keeps the new sources even if the controller did
  // not answer.
  ReportTaken(request, taken);
}

bool ApplyFanTemperatureSource(ItemId source, uint8_t channel, ItemId s1, ItemId s2, ItemId s3) {
  const FanChannelRow* fan = FindChannel(channel);
  if (!fan) return true;
  // For a multi-source list these are the codes of MultiSourceMarker itself; the single sources'
  // codes are looked up in WriteFanSourceCodes.
  const TemperatureSource codes = FindTemperatureSource(source);
  EcSequence ec;
  // Configuration mode is entered before the lock and left after the unlock at the end. There is
  // no return in between, so a controller timeout cannot leave the fan sources locked.
  SioEnterConfig();
  SioLockFanSources();
  if (fan->HardwareMonitor) {
    const uint8_t select = HwmReadSourceSelect(fan->Bank);
    HwmWriteSourceSelect(fan->Bank, static_cast<uint8_t>((select & kSourceSelectKept) | codes.HwmSourceValue));
    const auto bit = static_cast<uint8_t>(1u << fan->SourceFlagBit);
    // The channel's bit is cleared and then set from EcSourceFlag. For channel 3 the mask is 0x04,
    // and a flag of 1 sets 0x04 while 0 leaves it clear.
    ec.UpdateBits(EcChannelSourceFlags, bit, static_cast<uint8_t>(codes.EcSourceFlag << fan->SourceFlagBit));
    ec.Write(EcFanSelect, fan->EcFanCode);
    ec.Write(EcFanSourceCode0, codes.SourceCode);
    ec.Write(EcFanSourceUnused, 0xFF);
    if (IsDirectSource(source)) {
      ec.UpdateBits(fan->EnableRegister, fan->EnableMask, 0);
    } else {
      ec.Write(EcFanSelect, fan->EcFanCode);
      WriteFanSourceCodes(ec, source, s1, s2, s3, false);
      // Enabled last, after the source codes of the selected fan have been written.
      ec.UpdateBits(fan->EnableRegister, 0, fan->EnableMask);
    }
    // The source-select brackets have left configuration mode.
    SioEnterConfig();
  } else {
    ec.Write(EcFanSelect, fan->EcFanCode);
    WriteFanSourceCodes(ec, source, s1, s2, s3, true);
    ec.UpdateBits(fan->EnableRegister, 0, fan->EnableMask);
  }
  SioUnlockFanSources();
  SioExitConfig();
  // Asked after all writes, so a timeout in any of them is reported.
  return ec.Answered();
}
