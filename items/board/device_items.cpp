// The device group: header, "Ozu Charger", the "ASMUSB31BC" setting in
// "Setup", USB battery charging on top of it, and the EC watchdog.
#include "core/chains.h"
#include "core/storage.h"
#include "items/board/devices.h"

namespace {

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* Charger = &ClassOf<ChargerItem>;
constexpr const ItemClass* UsbBatteryCharging = &ClassOf<UsbBatteryChargingItem>;
constexpr const ItemClass* Watchdog = &ClassOf<EcWatchdogItem>;

// A row's position decides its slot, counted from DeviceSlots. The USB battery charging row has no
// storage of its own: its class reads and stores through the "ASMUSB31BC" item's slot.
constexpr ItemRow kDeviceItems[] = {
    {.Id = 0x110600A0, .Class = Constant, .Flags = ItemFlagBit30},
    // Two values, 0 and 3.
    {.Id = 0x11060012, .Name = "Ozu Charger", .Class = Charger, .Flags = ItemFlagBit29, .Step = 3, .Count = 2},
    {.Id = 0x112FF000, .Name = "ASMUSB31BC", .Class = Variable, .Step = 1, .Count = 2,
     .Args = InVariable(SetupVariable, 0x100A, 1)},
    {.Id = 0x11060013, .Name = "Asmedia USB Battery Charging Support", .Class = UsbBatteryCharging, .Step = 1,
     .Count = 2},
    {.Id = 0x11060007, .Name = "ENE EC Watch Dog Timer", .Class = Watchdog, .Flags = ItemFlagBit29},
};
// Adding or removing a row needs the same change in ItemGroupSizes, or the build stops.
static_assert(CountOf(kDeviceItems) == ItemGroupSizes[DeviceGroup]);

// UsbBatteryChargingItem finds its setting by slot, not by Id. The row must stay at index 2, or it
// would read and store another item.
static_assert(kDeviceItems[SlotAsmUsb31Bc - DeviceSlots].Id == 0x112FF000);

}  // namespace

const ItemGroup kDeviceGroup = GroupOf<kDeviceItems, DeviceSlots>;

InitStep InitDeviceItems() { return ItemStep<kDeviceItems, DeviceSlots>(); }
