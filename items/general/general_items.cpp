// The general group: header, three flag items, "New CPU Installed",
// "P State Control" and TuningChangeMarker in "Setup", and a closing constant.
#include "core/chains.h"
#include "core/storage.h"

namespace {

// Holds the general group's items as one constant table, from which both kGeneralGroup and the
// step returned by InitGeneralItems are made with the same slot base. A row's position decides its
// slot, so the order of the rows matters as much as their content.
constexpr ItemArgs Fixed(uint32_t value) {
  ItemArgs args;
  args.Value = value;
  return args;
}

constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* FixedValue = &ClassOf<FixedValueItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;

constexpr ItemRow kGeneralItems[] = {
    {.Id = 0x000600A0, .Class = Constant, .Flags = ItemFlagBit30},
    {.Id = 0x00060001, .Name = "Item flag", .Class = FixedValue, .Flags = ItemFlagBit30, .Args = Fixed(0x40)},
    {.Id = 0x00060008, .Name = "Item capability", .Class = FixedValue, .Flags = ItemFlagBit30, .Args = Fixed(0)},
    {.Id = 0x00060009, .Name = "Item control", .Class = FixedValue, .Flags = ItemFlagBit30, .Args = Fixed(0)},
    {.Id = 0x00070005, .Name = "New CPU Installed", .Class = FixedValue, .Flags = ItemFlagBit30, .Step = 1,
     .Count = 2, .Args = Fixed(0)},
    {.Id = 0x00070007, .Name = "P State Control", .Class = Variable, .Flags = ItemFlagBit30, .Default = 1,
     .Step = 1, .Count = 2, .Args = InVariable(SetupVariable, 0x4F4, 1)},
    {.Id = 0x00070008, .Class = Variable, .Args = InVariable(SetupVariable, 0x4FA, 1)},  // TuningChangeMarker
    {.Id = 0x0006000C, .Class = Constant, .Flags = ItemFlagBit30},
};
// Adding or removing a row needs the same change in ItemGroupSizes, or the build stops.
static_assert(CountOf(kGeneralItems) == ItemGroupSizes[GeneralGroup]);

// The marker is row 6, counted from 0; a row inserted above it would shift it off
// SlotTuningChangeMarker, which this catches at compile time.
static_assert(kGeneralItems[SlotTuningChangeMarker - GeneralSlots].Id == 0x00070008);

}  // namespace

const ItemGroup kGeneralGroup = GroupOf<kGeneralItems, GeneralSlots>;

InitStep InitGeneralItems() { return ItemStep<kGeneralItems, GeneralSlots>(); }
