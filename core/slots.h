// The item slots: one object pointer per catalogue item, written once by the
// item's init step. Each group owns a run of consecutive slots in chain order,
// so the slot of a group's n-th item is its group's base plus n.
#pragma once

#include <stdint.h>

class BoardItem;

using SlotIndex = uint16_t;

// The item groups in chain order and the number of items each holds. Each
// group's catalogue static_asserts its row count against its size here; the
// slot bases follow from the sizes.
enum ItemGroupIndex : uint8_t {
  GeneralGroup,
  OverclockingGroup,
  FanControlGroup,
  TuneProfileGroup,
  HardwareMonitorGroup,
  OzuOverclockingGroup,
  BootGroup,
  PerformanceGroup,
  VrmGroup,
  DeviceGroup,
  GamingLedGroup,
  Group15Group,
  ItemGroupCount,
};

inline constexpr uint16_t ItemGroupSizes[ItemGroupCount] = {8, 33, 39, 3, 27, 3, 4, 35, 16, 5, 2, 1};

// The first slot of a group: the sizes of the groups before it added up.
constexpr SlotIndex GroupBase(ItemGroupIndex group) {
  SlotIndex base = 0;
  for (uint8_t g = 0; g < group; ++g) base = static_cast<SlotIndex>(base + ItemGroupSizes[g]);
  return base;
}

enum SlotBase : SlotIndex {
  GeneralSlots = GroupBase(GeneralGroup),
  OverclockingSlots = GroupBase(OverclockingGroup),
  FanControlSlots = GroupBase(FanControlGroup),
  TuneProfileSlots = GroupBase(TuneProfileGroup),
  HardwareMonitorSlots = GroupBase(HardwareMonitorGroup),
  OzuOverclockingSlots = GroupBase(OzuOverclockingGroup),
  BootSlots = GroupBase(BootGroup),
  PerformanceSlots = GroupBase(PerformanceGroup),
  VrmSlots = GroupBase(VrmGroup),
  DeviceSlots = GroupBase(DeviceGroup),
  GamingLedSlots = GroupBase(GamingLedGroup),
  Group15Slots = GroupBase(Group15Group),
  ItemSlotCount = GroupBase(ItemGroupCount),
};
static_assert(ItemSlotCount == 176);

extern BoardItem* gItemSlots[ItemSlotCount];

inline BoardItem* ItemSlot(SlotIndex index) { return gItemSlots[index]; }

// Sets the item in `slot` to `value` with StoreFlag, through a request of its
// own, the way one item sets another; a null slot is skipped. Returns the
// target's status, StatusOk for a skipped slot: nothing failed.
uint32_t SetThroughSlot(SlotIndex slot, uint32_t value);

// Slots that code outside an item's own group reaches, each with its item's
// ItemId. A slot whose item has a role the driver knows is named for it; the
// others are named for their ItemId.
inline constexpr SlotIndex SlotTuningChangeMarker = GeneralSlots + 6;         // 0x00070008
inline constexpr SlotIndex SlotIsExtFanCardExist = HardwareMonitorSlots + 1;  // 0x06060050
inline constexpr SlotIndex SlotSetTurboProfile = PerformanceSlots + 4;        // 0x0B060024
inline constexpr SlotIndex SlotCpuCoreVoltage = OverclockingSlots + 4;  // 0x03020012, set by the tuning items
// "ASMUSB31BC", the stored setting behind USB battery charging.
inline constexpr SlotIndex SlotAsmUsb31Bc = DeviceSlots + 2;  // 0x112FF000

// Two internal items on the core voltage field (byte 0x292 of the
// overclocking settings): the field as "Ozu Overclocking" reads it, and the
// voltage mode that the turbo profile sets in it.
inline constexpr SlotIndex SlotCoreVoltageField = OverclockingSlots + 8;  // 0x03FF0030
inline constexpr SlotIndex SlotCoreVoltageMode = OverclockingSlots + 27;  // 0x03FF0055

// The CMOS ratio bytes that the turbo profile's catch-all row reads; core 1
// takes the single-core ratio.
inline constexpr SlotIndex SlotCmosSingleCoreRatio = OverclockingSlots + 12;  // 0x0300FF13
inline constexpr SlotIndex SlotCmosCoreRatio2 = OverclockingSlots + 13;       // 0x0300FF14
inline constexpr SlotIndex SlotCmosCoreRatio3 = OverclockingSlots + 14;       // 0x0300FF15
inline constexpr SlotIndex SlotCmosCoreRatio4 = OverclockingSlots + 15;       // 0x0300FF16

// The turbo profile's targets, at their positions in their groups' chains
// (the header is position 0). Each group's catalogue static_asserts its own
// against its rows. The internal turbo ratios are the single-core ratio and
// the four per-core ratios, which "Customized ratio setting" clears.
inline constexpr SlotIndex SlotOzuOverclocking = OzuOverclockingSlots + 1;  // 0x09080000
inline constexpr SlotIndex SlotCustomizedRatio = OzuOverclockingSlots + 2;  // 0x09060001
inline constexpr SlotIndex SlotItem03FF0050 = OverclockingSlots + 23;       // 0x03FF0050
inline constexpr SlotIndex SlotItem03FF0056 = OverclockingSlots + 28;       // 0x03FF0056
inline constexpr SlotIndex SlotItem03FF0057 = OverclockingSlots + 29;       // 0x03FF0057
inline constexpr SlotIndex SlotItem0B24FF19 = PerformanceSlots + 9;         // 0x0B24FF19
inline constexpr SlotIndex SlotCoreRatio1 = PerformanceSlots + 10;          // 0x0B24FF03
inline constexpr SlotIndex SlotCoreRatio2 = PerformanceSlots + 11;          // 0x0B24FF04
inline constexpr SlotIndex SlotCoreRatio3 = PerformanceSlots + 12;          // 0x0B24FF05
inline constexpr SlotIndex SlotCoreRatio4 = PerformanceSlots + 13;          // 0x0B24FF06
inline constexpr SlotIndex SlotSingleCoreRatio = PerformanceSlots + 14;     // 0x0B24FF11

// The other settings that the turbo profile (and, for 0x0B24FF55, the tune
// profiles) set directly.
inline constexpr SlotIndex SlotItem03FF0052 = OverclockingSlots + 24;  // 0x03FF0052
inline constexpr SlotIndex SlotItem03FF0053 = OverclockingSlots + 25;  // 0x03FF0053
inline constexpr SlotIndex SlotItem03FF0054 = OverclockingSlots + 26;  // 0x03FF0054
inline constexpr SlotIndex SlotItem03FF0059 = OverclockingSlots + 30;  // 0x03FF0059
inline constexpr SlotIndex SlotItem0B24FF55 = PerformanceSlots + 5;    // 0x0B24FF55
inline constexpr SlotIndex SlotItem0BFF0021 = PerformanceSlots + 16;   // 0x0BFF0021
inline constexpr SlotIndex SlotItem0BFF0022 = PerformanceSlots + 17;   // 0x0BFF0022
inline constexpr SlotIndex SlotItem0BFF0023 = PerformanceSlots + 18;   // 0x0BFF0023
