// The fan-control group: each fan's switch and profile in "Vorta", the fan
// feature markers, the low-speed switches, the multi-source switch with its
// seven source lists, the extension fans' controller settings and the GPU
// temperature input.
#include "core/chains.h"
#include "core/storage.h"
#include "items/fan/ec_fan.h"
#include "items/fan/low_speed.h"
#include "items/fan/source_lists.h"
#include "items/fan/sources.h"

namespace {

// The rows using these names set Count to 4, so adding or removing a name means changing those
// counts too.
constexpr const char* kFanProfileOptions[] = {"Standard", "Silent", "Turbo", "Manual"};
// Used by the three extension profile rows alone; a change here leaves the CPU, chassis and pump
// profiles as they are.
constexpr const char* kExtFanProfileOptions[] = {"Standard", "Silent", "Turbo", "Manual"};

// One byte of "Vorta" per item.
constexpr ItemArgs InVorta(uint32_t offset) { return InVariable(VortaVariable, offset, 1); }

// Short names for the classes used in the table below. A class that serves a single row is written
// there as &ClassOf<...> instead.
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* Marker = &ClassOf<FeatureMarkerItem>;
// One class serves three rows and tells its fan by the item's own Id. A new row therefore also
// needs an entry in the low-speed fan table, or its Get and Set answer StatusFailed.
constexpr const ItemClass* LowSpeed = &ClassOf<LowSpeedSwitchItem>;
// These items are reached by slot and cast to FanSourceListItem, so the rows at those slots must
// keep this class.
constexpr const ItemClass* SourceList = &ClassOf<FanSourceListItem>;

// For the chassis fans and the pump. This value, the CPU profile's 0x80100001 and kExtProfileFlags
// differ only in bits 20-23: 7, 1 and E.
constexpr uint32_t kProfileFlags = 0x80700001;
constexpr uint32_t kExtProfileFlags = 0x80E00001;

// Row order is slot order, counted from FanControlSlots, so inserting or moving a row shifts the
// slots after it. The "Vorta" offsets follow a stride of 0x14 bytes: a fan's switch is at the
// start of its stretch and its profile one byte later, as with chassis fan 2 at 0x28 and 0x29. The
// extension fans' switches are markers without a byte, so just their profiles appear, the first at
// 3 * 0x14 + 1 = 0x3D.
constexpr ItemRow kFanControlItems[] = {
    {.Id = 0x040600A0, .Class = Constant, .Flags = ItemFlagBit30, .Default = 8},
    {.Id = 0x04070010, .Name = "CPU fan", .Class = Variable, .Step = 1, .Count = 2, .Args = InVorta(0x00)},
    {.Id = 0x04080011, .Name = "CPU Vorta profile", .Class = Variable, .Flags = 0x80100001, .Count = 4,
     .Options = kFanProfileOptions, .Args = InVorta(0x01)},
    {.Id = 0x04070070, .Name = "Chassis fan 1", .Class = Variable, .Step = 1, .Count = 2, .Args = InVorta(0x14)},
    {.Id = 0x04080071, .Name = "Chassis Vorta 1 profile", .Class = Variable, .Flags = kProfileFlags, .Count = 4,
     .Options = kFanProfileOptions, .Args = InVorta(0x15)},
    {.Id = 0x04070060, .Name = "Chassis fan 2", .Class = Variable, .Step = 1, .Count = 2, .Args = InVorta(0x28)},
    {.Id = 0x04080061, .Name = "Chassis Vorta 2 profile", .Class = Variable, .Flags = kProfileFlags, .Count = 4,
     .Options = kFanProfileOptions, .Args = InVorta(0x29)},
    {.Id = 0x04070040, .Name = "AIO PUMP", .Class = Variable, .Step = 1, .Count = 2, .Args = InVorta(0x78)},
    {.Id = 0x04080041, .Name = "AIO PUMP profile", .Class = Variable, .Flags = kProfileFlags, .Count = 4,
     .Options = kFanProfileOptions, .Args = InVorta(0x79)},
    {.Id = 0x04070048, .Name = "AIO PUMP PWM-DC", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x04070078, .Name = "Chassis fan 1 PWM-DC", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x04070068, .Name = "Chassis fan 2 PWM-DC", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x040D001D, .Name = "CPU FAN Low Speed Control Switch", .Class = LowSpeed, .Flags = ItemFlagBit29},
    {.Id = 0x040D007D, .Name = "Chassis FAN1 Low Speed Control Switch", .Class = LowSpeed, .Flags = ItemFlagBit29},
    {.Id = 0x040D006D, .Name = "Chassis FAN2 Low Speed Control Switch", .Class = LowSpeed, .Flags = ItemFlagBit29},
    {.Id = 0x040D002B, .Name = "Vorta Multi Source Switch", .Class = &ClassOf<MultiSourceSwitchItem>,
     .Flags = ItemFlagBit29},
    {.Id = 0x04070080, .Class = SourceList},  // chassis fan 1
    {.Id = 0x04070081, .Class = SourceList},  // chassis fan 2
    {.Id = 0x04070082, .Class = SourceList},  // extension fan 1
    {.Id = 0x04070083, .Class = SourceList},  // extension fan 2
    {.Id = 0x04070084, .Class = SourceList},  // extension fan 3
    {.Id = 0x04070085, .Class = SourceList},  // fan key 0x04070030
    {.Id = 0x04070086, .Class = SourceList},  // fan key 0x04070050
    {.Id = 0x04060018, .Name = "3-4 Pin Detect", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x0406001F, .Name = "CPU Full Speed", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x040700F0, .Name = "Extension fan 1", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x040800F1, .Name = "Extension fan 1 profile", .Class = Variable, .Flags = kExtProfileFlags, .Count = 4,
     .Options = kExtFanProfileOptions, .Args = InVorta(0x3D)},
    {.Id = 0x040700F2, .Name = "Extension fan 2", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x040800F3, .Name = "Extension fan 2 profile", .Class = Variable, .Flags = kExtProfileFlags, .Count = 4,
     .Options = kExtFanProfileOptions, .Args = InVorta(0x51)},
    {.Id = 0x040700F4, .Name = "Extension fan 3", .Class = Marker, .Flags = ItemFlagBit29},
    {.Id = 0x040800F5, .Name = "Extension fan 3 profile", .Class = Variable, .Flags = kExtProfileFlags, .Count = 4,
     .Options = kExtFanProfileOptions, .Args = InVorta(0x65)},
    {.Id = 0x04060021, .Name = "Weighted Fan curve", .Class = &ClassOf<WeightedFanCurveItem>, .Flags = ItemFlagBit29},
    {.Id = 0x04070022, .Name = "EC Weighted Fan Enable", .Class = &ClassOf<StatusOnlyItem>, .Flags = ItemFlagBit29},
    {.Id = 0x04060029, .Name = "EC Fan Step Up Unit", .Class = &ClassOf<EcFanStepUpItem>, .Flags = ItemFlagBit29},
    {.Id = 0x0406002A, .Name = "EC Fan Step Down Unit", .Class = &ClassOf<EcFanStepDownItem>, .Flags = ItemFlagBit29},
    {.Id = 0x04060027, .Name = "EC Fan Enable RPM Mode", .Class = &ClassOf<EcFanRpmModeItem>, .Flags = ItemFlagBit29},
    {.Id = 0x04060028, .Name = "EC Fan RPM Tolerance", .Class = &ClassOf<EcFanRpmToleranceItem>,
     .Flags = ItemFlagBit29},
    {.Id = 0x04070025, .Name = "Fan-off", .Class = &ClassOf<FanOffItem>, .Flags = ItemFlagBit29},
    {.Id = 0x0406002C, .Name = "GPU Temperature", .Class = &ClassOf<GpuTemperatureItem>, .Flags = ItemFlagBit29},
};
// Adding or removing a row without changing the group's entry in ItemGroupSizes stops the build
// here.
static_assert(CountOf(kFanControlItems) == ItemGroupSizes[FanControlGroup]);

// Used below to reach the last row.
constexpr size_t kItemCount = CountOf(kFanControlItems);

// The source lists sit where FanSourceList finds them, in list-index order.
constexpr bool SourceListsInPlace() {
  // Subtracting FanControlSlots turns a slot into a row index, here 16 for the first list. For i =
  // 2, row 18 must carry Id 0x04070082.
  for (uint8_t i = 0; i < FanSourceListCount; ++i)
    if (kFanControlItems[FanSourceListSlots - FanControlSlots + i].Id != 0x04070080u + i) return false;
  return true;
}
// FanSourceList casts whatever item sits in the slot, without looking at its Id or class. This
// check turns a shifted row into a build error instead of a wrong cast at run time.
static_assert(SourceListsInPlace());
// The GPU temperature row must stay last and its Id must equal SourceGpu, the Id by which the
// source code names the GPU. New rows go between the source lists and this one.
static_assert(kFanControlItems[kItemCount - 1].Id == SourceGpu);

}  // namespace

// Group and init step are built from the same table and the same first slot. Keep the two argument
// pairs equal, or the group would describe other slots than the step works on.
const ItemGroup kFanControlGroup = GroupOf<kFanControlItems, FanControlSlots>;

// Returns the step that belongs to this table; the caller decides when it is run.
InitStep InitFanControlItems() { return ItemStep<kFanControlItems, FanControlSlots>(); }
