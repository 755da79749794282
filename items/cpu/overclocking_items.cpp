// The overclocking group, in chain order: its header, the base clock and
// voltage settings that only describe a range, the DRAM voltage, the
// internal fields of the overclocking settings variable and of "Setup", the
// CMOS ratio bytes, the ratio descriptions, the core select, the graphics
// frequency and the flex ratio.
#include "core/chains.h"
#include "items/cpu/overclocking.h"

namespace {

// Each alias is the address of a class record with static storage, so a row can name its class
// inside a constant table and rows of one class share a record. The class decides what a row's
// store means: an OcSetting row keeps its field but never reaches it.
constexpr const ItemClass* Constant = &ClassOf<ConstantItem>;
constexpr const ItemClass* OcSetting = &ClassOf<OcSettingItem>;
constexpr const ItemClass* DramVoltage = &ClassOf<DramVoltageItem>;
constexpr const ItemClass* Variable = &ClassOf<VariableItem>;
constexpr const ItemClass* Cmos = &ClassOf<CmosItem>;
constexpr const ItemClass* NoOp = &ClassOf<NoOpItem>;
constexpr const ItemClass* ByteValue = &ClassOf<ByteValueItem>;
constexpr const ItemClass* StatusOnly = &ClassOf<StatusOnlyItem>;
constexpr const ItemClass* GraphicsFrequency = &ClassOf<GraphicsFrequencyItem>;
constexpr const ItemClass* FlexRatio = &ClassOf<FlexRatioItem>;

// Bits 24-31 of a range's Base carry a code byte that travels with the
// descriptor; the range starts at the low 24 bits.
constexpr int32_t Coded(uint32_t base) { return static_cast<int32_t>(base); }

// The words hold just the parameter, in bits 40-47: 1 gives 0x10000000000 and 3 gives
// 0x30000000000. GraphicsFrequencyItem ORs in the run bit, command and data for each exchange.
// ParamA must stay non-zero, because the item takes zero as "no mailbox" and answers unsupported.
constexpr GraphicsMailboxWords kGraphicsMailboxWords = {MailboxParameter(1), MailboxParameter(3)};

// Extra carries an untyped address, which the GraphicsFrequencyItem constructor casts back to
// GraphicsMailboxWords, so these arguments fit no other class here.
constexpr ItemArgs MailboxWords() {
  ItemArgs args;
  args.Extra = &kGraphicsMailboxWords;
  return args;
}

// Row order is part of the interface, since slots are row positions counted from the group's first
// slot. Values are positions in a range: BCLK starts at 0x9C40 = 40000, so Default 6000 with Step
// 10 means 100000. The DRAM row must agree with DramVoltageCodeOffset: position 0 is code 152, and
// 152 * 66 is its Base, 10032; the last position, 152, is code 304, or 20064. Several rows name
// the same field, such as 0x292; the OcSetting ones leave it alone, so changes to it go through
// the Variable rows.
constexpr ItemRow kOverclockingItems[] = {
    {.Id = 0x030600A0, .Class = Constant, .Flags = ItemFlagBit30},
    {.Id = 0x03010011, .Name = "BCLK Frequency", .Class = OcSetting, .Flags = ItemFlagBit30, .Default = 6000,
     .Base = Coded(0xFF009C40), .Step = 10, .Count = 46001, .Args = InOcSettings(0x3A, 4)},
    {.Id = 0x03020040, .Name = "PCH Core Voltage", .Class = OcSetting, .Flags = ItemFlagBit29, .Default = 10,
     .Base = Coded(0xFE015F90), .Step = 1000, .Count = 91, .Args = InOcSettings(0x466, 2)},
    {.Id = 0x03020032, .Name = "DRAM Voltage", .Class = DramVoltage, .Flags = ItemFlagBit29,
     .Base = Coded(0xFF002730), .Step = 66, .Count = 153, .Args = InOcSettings(0x412, 2)},
    {.Id = 0x03020012, .Name = "CPU Core Voltage", .Class = OcSetting, .Flags = ItemFlagBit29, .Base = 600,
     .Step = 5, .Count = 221, .Args = InOcSettings(0x292, 1)},
    {.Id = 0x03020061, .Name = "CPU Graphics Voltage", .Class = OcSetting, .Flags = ItemFlagBit29, .Base = 600,
     .Step = 5, .Count = 221, .Args = InOcSettings(0x292, 1)},
    {.Id = 0x03020038, .Name = "CPU VCCIO Voltage", .Class = OcSetting, .Flags = ItemFlagBit29, .Default = 4,
     .Base = Coded(0xFE015F90), .Step = 1250, .Count = 73, .Args = InOcSettings(0x538, 2)},
    {.Id = 0x03020039, .Name = "CPU System Agent Voltage", .Class = OcSetting, .Flags = ItemFlagBit29,
     .Default = 28, .Base = Coded(0xFE011170), .Step = 1250, .Count = 89, .Args = InOcSettings(0x538, 2)},
    {.Id = 0x03FF0030, .Class = Variable, .Args = InOcSettings(0x292, 1)},
    {.Id = 0x03FF0091, .Class = Variable, .Args = InOcSettings(0x293, 1)},
    {.Id = 0x03FF0092, .Class = Variable, .Args = InOcSettings(0x2E8, 2)},
    {.Id = 0x03FF0094, .Class = Variable, .Args = InOcSettings(0x312, 2)},
    {.Id = 0x0300FF13, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x49, 0xFF, 0)},
    {.Id = 0x0300FF14, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x4B, 0xFF, 0)},
    {.Id = 0x0300FF15, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x4C, 0xFF, 0)},
    {.Id = 0x0300FF16, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x4D, 0xFF, 0)},
    {.Id = 0x0300FF17, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x48, 0xFF, 0)},
    {.Id = 0x0300FF18, .Class = Cmos, .Step = 1, .Count = 1, .Args = InCmos(0x5D, 0x01, 0)},
    {.Id = 0x03FF0058, .Class = Variable, .Args = InOcSettings(0x2266, 1)},
    {.Id = 0x03060013, .Name = "CPU Turbo Ratio", .Class = NoOp, .Flags = ItemFlagBit30, .Step = 1, .Count = 84},
    {.Id = 0x030600F9, .Name = "Default CPU Turbo Ratio", .Class = NoOp, .Flags = ItemFlagBit29, .Base = 12,
     .Step = 1, .Count = 76},
    {.Id = 0x030600F0, .Name = "Physical core select", .Class = ByteValue, .Flags = ItemFlagBit30},  // Count: cores
    {.Id = 0x030600FD, .Name = "CPU Cache Ratio", .Class = StatusOnly, .Base = 8, .Step = 1, .Count = 76},
    {.Id = 0x03FF0050, .Class = Variable, .Args = InOcSettings(0xFF, 1)},
    {.Id = 0x03FF0052, .Class = Variable, .Args = InOcSettings(0x1E37, 2)},
    {.Id = 0x03FF0053, .Class = Variable, .Args = InOcSettings(0x1E8B, 2)},
    {.Id = 0x03FF0054, .Class = Variable, .Args = InVariable(SetupVariable, 0x4F8, 1)},
    {.Id = 0x03FF0055, .Class = Variable, .Args = InOcSettings(0x292, 1)},
    {.Id = 0x03FF0056, .Class = Variable, .Args = InOcSettings(0x3A, 4)},
    {.Id = 0x03FF0057, .Class = Variable, .Args = InOcSettings(0xE, 4)},
    {.Id = 0x03FF0059, .Class = Variable, .Args = InOcSettings(0x2267, 1)},
    // Default and Flags bits 26 and 30 come from the hardware at start-up.
    {.Id = 0x03010060, .Name = "CPU Graphics Frequency", .Class = GraphicsFrequency, .Base = Coded(0x02000001),
     .Step = 1, .Count = 60, .Args = MailboxWords()},
    {.Id = 0x030100FB, .Name = "CPU Flex Ratio", .Class = FlexRatio, .Step = 1, .Count = 29,
     .Args = InOcSettings(0x2370, 1)},
};
// This catches a missing or extra row but not two swapped ones; the identifier checks below cover
// the positions that matter.
static_assert(CountOf(kOverclockingItems) == ItemGroupSizes[OverclockingGroup]);

// Counted from 0 with the header as row 0. It selects which row's step is specialized below, so a
// stale number would give the core count to another item.
constexpr size_t kPhysicalCoreSelect = 21;

static_assert(kOverclockingItems[kPhysicalCoreSelect].Id == 0x030600F0);

// Turns a chain-wide slot back into a row of this table. The slot must belong to this group; in a
// constant expression an index outside the table stops the build.
constexpr ItemId IdAt(SlotIndex slot) { return kOverclockingItems[slot - OverclockingSlots].Id; }
// VoltageDowngradeItem::Set sends its request to this slot, so it must stay on the named core
// voltage row.
static_assert(IdAt(SlotCpuCoreVoltage) == 0x03020012);
// OzuOverclockingItem::Get reads this slot and reports "Manual" on a non-zero value; another row
// here would change the reported mode.
static_assert(IdAt(SlotCoreVoltageField) == 0x03FF0030);
static_assert(IdAt(SlotCmosSingleCoreRatio) == 0x0300FF13 && IdAt(SlotCmosCoreRatio2) == 0x0300FF14 &&
              IdAt(SlotCmosCoreRatio3) == 0x0300FF15 && IdAt(SlotCmosCoreRatio4) == 0x0300FF16);
static_assert(IdAt(SlotItem03FF0050) == 0x03FF0050);
// SlotCoreVoltageMode names the same byte as SlotCoreVoltageField, offset 0x292, but is a separate
// item with its own slot.
static_assert(IdAt(SlotItem03FF0052) == 0x03FF0052 && IdAt(SlotItem03FF0053) == 0x03FF0053 &&
              IdAt(SlotItem03FF0054) == 0x03FF0054 && IdAt(SlotCoreVoltageMode) == 0x03FF0055);
static_assert(IdAt(SlotItem03FF0056) == 0x03FF0056 && IdAt(SlotItem03FF0057) == 0x03FF0057);
static_assert(IdAt(SlotItem03FF0059) == 0x03FF0059);

}  // namespace

// "Physical core select" offers one position per core: its step builds the
// item as every step does, then reads the core count once.
template <>
InitStep ItemStep<kOverclockingItems, OverclockingSlots, kPhysicalCoreSelect>() {
  constexpr auto slot = static_cast<SlotIndex>(OverclockingSlots + kPhysicalCoreSelect);
  // Building comes first because the descriptor changed below belongs to the built item. The
  // returned step is kept so that the chain goes on unchanged.
  const InitStep next = BuildRowStep<kOverclockingItems, OverclockingSlots, kPhysicalCoreSelect>();
  // With no item in the slot the register is not read and the chain still continues. A register
  // value of 0x00080010 has 8 in bits 16-23, giving Count 8 in place of the row's unset one.
  if (BoardItem* item = ItemSlot(slot)) item->Descriptor.Count = CoreCount();
  return next;
}

// The table is local to this source, so other code gets at it through this group record and the
// init function.
const ItemGroup kOverclockingGroup = GroupOf<kOverclockingItems, OverclockingSlots>;

// The specialized step has to be declared above this point: C++ requires that before the first use
// that would instantiate the general template for that row.
InitStep InitOverclockingItems() { return ItemStep<kOverclockingItems, OverclockingSlots>(); }
