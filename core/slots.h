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

// Slots that code outside an item's own group reaches.
inline constexpr SlotIndex SlotTuningChangeMarker = GeneralSlots + 6;
inline constexpr SlotIndex SlotIsExtFanCardExist = HardwareMonitorSlots + 1;
inline constexpr SlotIndex SlotSetTurboProfile = PerformanceSlots + 4;
inline constexpr SlotIndex SlotCpuCoreVoltage = OverclockingSlots + 4;  // 0x03020012, set by the tuning items
inline constexpr SlotIndex SlotItem03FF0030 = OverclockingSlots + 8;  // read by "Ozu Overclocking"
// The CMOS ratio bytes and the settings the turbo profile sets directly.
inline constexpr SlotIndex SlotItem0300FF13 = OverclockingSlots + 12;
inline constexpr SlotIndex SlotItem0300FF14 = OverclockingSlots + 13;
inline constexpr SlotIndex SlotItem0300FF15 = OverclockingSlots + 14;
inline constexpr SlotIndex SlotItem0300FF16 = OverclockingSlots + 15;
inline constexpr SlotIndex SlotItem03FF0052 = OverclockingSlots + 24;
inline constexpr SlotIndex SlotItem03FF0053 = OverclockingSlots + 25;
inline constexpr SlotIndex SlotItem03FF0054 = OverclockingSlots + 26;
inline constexpr SlotIndex SlotItem03FF0055 = OverclockingSlots + 27;
inline constexpr SlotIndex SlotItem03FF0059 = OverclockingSlots + 30;
// "ASMUSB31BC", the stored setting behind USB battery charging.
inline constexpr SlotIndex SlotAsmUsb31Bc = DeviceSlots + 2;

// The turbo profile's targets, at their positions in their groups' chains
// (the header is position 0). Each group's catalogue static_asserts its own
// against its rows.
inline constexpr SlotIndex SlotItem03FF0050 = OverclockingSlots + 23;
inline constexpr SlotIndex SlotItem03FF0056 = OverclockingSlots + 28;
inline constexpr SlotIndex SlotItem03FF0057 = OverclockingSlots + 29;
inline constexpr SlotIndex SlotOzuOverclocking = OzuOverclockingSlots + 1;  // 0x09080000
inline constexpr SlotIndex SlotCustomizedRatio = OzuOverclockingSlots + 2;  // 0x09060001
inline constexpr SlotIndex SlotItem0B24FF19 = PerformanceSlots + 9;
inline constexpr SlotIndex SlotItem0B24FF03 = PerformanceSlots + 10;
inline constexpr SlotIndex SlotItem0B24FF04 = PerformanceSlots + 11;
inline constexpr SlotIndex SlotItem0B24FF05 = PerformanceSlots + 12;
inline constexpr SlotIndex SlotItem0B24FF06 = PerformanceSlots + 13;
inline constexpr SlotIndex SlotItem0B24FF11 = PerformanceSlots + 14;

// Performance items the turbo profile and the tune profiles set.
inline constexpr SlotIndex SlotItem0B24FF55 = PerformanceSlots + 5;
inline constexpr SlotIndex SlotItem0BFF0021 = PerformanceSlots + 16;
inline constexpr SlotIndex SlotItem0BFF0022 = PerformanceSlots + 17;
inline constexpr SlotIndex SlotItem0BFF0023 = PerformanceSlots + 18;
