// The voltage-regulator group through freshly loaded images: the controller
// transactions of every Set (CMOS flag first, page 0, the codes in order, then
// the notice with its mask bytes), the read-back searches, the manual
// frequency that gates spread spectrum, refused indexes past a code table, a
// controller that does not answer, and the chain with its descriptors.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/chains.h"
#include "core/firmware.h"
#include "core/slots.h"
#include "core/storage.h"
#include "hw/ec.h"
#include "items/cpu/vrm.h"
#include "platform/sim_platform.h"
#include "tests/monitor_fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using Tx = sim::EmbeddedController::Transaction;
using Mode = sim::EmbeddedController::Mode;

constexpr ItemId kLoadLine = 0x0E080020, kCurrentCapability = 0x0E080021, kSwitchingFrequency = 0x0E070022;
constexpr ItemId kFixedFrequency = 0x0E010025, kSpreadSpectrum = 0x0E070023, kPowerDuty = 0x0E080024;
constexpr ItemId kPhaseControl = 0x0E080026, kGraphicsLoadLine = 0x0E08002A, kGraphicsCurrent = 0x0E08002B;
constexpr ItemId kGraphicsSwitching = 0x0E070072, kGraphicsFixedFrequency = 0x0E010075;
constexpr ItemId kCmosFlag = 0x0E0600A1;

// The settings, the items whose Get and Set reach the controller.
const ItemId kSettings[] = {kLoadLine,      kCurrentCapability, kSwitchingFrequency, kFixedFrequency,
                            kSpreadSpectrum, kPowerDuty,         kPhaseControl,       kGraphicsLoadLine,
                            kGraphicsCurrent, kGraphicsSwitching, kGraphicsFixedFrequency};

constexpr uint8_t kCmosIndex = 0x5B;
constexpr uint8_t kCmosFlagged = 0x35;  // bit 4 set among other bits
constexpr uint8_t kCmosCleared = 0x25;

Tx Write(uint8_t address, uint8_t value) { return {0x81, 0, address, value, {}}; }
Tx Read(uint8_t address, uint8_t value) { return {0x80, 0, address, value, {}}; }
Tx Notice(uint8_t first, uint8_t second) { return {0xB0, 0, 0, 0, {first, second}}; }
const Tx kPage0 = Write(0xFF, 0);

std::vector<Tx> Join(std::vector<Tx> a, const std::vector<Tx>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class VrmTest : public test::MonitorTest {
 protected:
  void SetUp() override {
    board.Cmos().SetByte(kCmosIndex, kCmosFlagged);
    ASSERT_EQ(Start(), EFI_SUCCESS);
    Ec().ClearLog();
  }

  // Switches the manual frequency on or off as a caller would.
  void SetManualFrequency(bool manual) {
    ASSERT_EQ(Set(Item(kSwitchingFrequency), manual ? 1 : 0).Status, StatusOk);
    Ec().ClearLog();
  }

  std::vector<uint8_t> OcSettings() {
    return board.Variables().Find(u"VARSTORE_VXTQ_SETTINGS_NAME", sim::kOcSettingsVariableGuid)->Data;
  }

  size_t StatusReadsSince(size_t mark) {
    size_t reads = 0;
    for (const sim::Access& a : Since(mark))
      if (a.Kind == sim::AccessKind::PortRead && a.Address == EcCommandPort) ++reads;
    return reads;
  }

  size_t WritesSince(size_t mark, uint16_t port) {
    size_t writes = 0;
    for (const sim::Access& a : Since(mark))
      if (a.Kind == sim::AccessKind::PortWrite && a.Address == port) ++writes;
    return writes;
  }
};

struct SetCase {
  const char* Name;
  ItemId Id;
  uint32_t Value;
  bool Manual;             // gVrmManualFrequency is 1 when the Set runs
  std::vector<Tx> Writes;  // between the page select and the notice
  uint8_t First, Second;
  uint32_t GetAfter;  // what a Get answers next
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.Name; }

class VrmSet : public VrmTest, public ::testing::WithParamInterface<SetCase> {};

// Whatever the flags: CMOS 0x5B loses bit 4 alone, page 0 is selected, the
// codes go out in order and the notice follows with its mask bytes; the
// variable field the row names is never touched.
TEST_P(VrmSet, WritesItsCodesThenNotifies) {
  const SetCase& c = GetParam();
  SetManualFrequency(c.Manual);
  const std::vector<uint8_t> variable = OcSettings();
  const std::vector<Tx> expected = Join(Join({kPage0}, c.Writes), {Notice(c.First, c.Second)});
  for (uint32_t flags : {0u, StoreFlag, StoreFlag | ApplyFlag}) {
    board.Cmos().SetByte(kCmosIndex, kCmosFlagged);
    Ec().ClearLog();
    const size_t mark = Mark();
    const ItemRequest set = Set(Item(c.Id), c.Value, flags);
    EXPECT_EQ(set.Status, StatusOk) << flags;
    EXPECT_EQ(Ec().Log(), expected) << flags;
    EXPECT_EQ(board.Cmos().Byte(kCmosIndex), kCmosCleared) << flags;
    for (const sim::Access& a : Since(mark)) EXPECT_NE(a.Kind, sim::AccessKind::Firmware) << a.Call;
  }
  EXPECT_EQ(OcSettings(), variable);
  const ItemRequest get = Get(Item(c.Id));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, c.GetAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, VrmSet,
    ::testing::Values(
        SetCase{"LoadLineIndexInTheLowByte", kLoadLine, 0x105, false, {Write(0xF1, 0x44)}, 0x01, 0x00, 5},
        SetCase{"LoadLineFirst", kLoadLine, 0, false, {Write(0xF1, 0xDD)}, 0x01, 0x00, 0},
        SetCase{"LoadLineLast", kLoadLine, 6, false, {Write(0xF1, 0x22)}, 0x01, 0x00, 6},
        SetCase{"CurrentCapability", kCurrentCapability, 4, false, {Write(0xF2, 0x0C)}, 0x02, 0x00, 4},
        SetCase{"SwitchingFrequencyManual", kSwitchingFrequency, 1, false, {}, 0x00, 0x00, 1},
        SetCase{"SwitchingFrequencyAuto", kSwitchingFrequency, 0x100, true, {}, 0x00, 0x00, 0x100},
        SetCase{"FixedFrequency", kFixedFrequency, 3, false, {Write(0xD8, 0x55)}, 0x80, 0x00, 3},
        SetCase{"FixedFrequencyWhileManual", kFixedFrequency, 5, true, {Write(0xD8, 0x77)}, 0x80, 0x00, 5},
        SetCase{"SpreadSpectrumOn", kSpreadSpectrum, 1, false, {Write(0xD8, 0xFF)}, 0x80, 0x00, 1},
        SetCase{"SpreadSpectrumOff", kSpreadSpectrum, 0, false, {Write(0xD8, 0x33)}, 0x80, 0x00, 0},
        SetCase{"SpreadSpectrumTwoIsOff", kSpreadSpectrum, 2, false, {Write(0xD8, 0x33)}, 0x80, 0x00, 2},
        SetCase{"SpreadSpectrumWhileManual", kSpreadSpectrum, 1, true, {}, 0x00, 0x00, 1},
        SetCase{"PowerDutyNKovar", kPowerDuty, 0, false, {Write(0xDE, 0x04), Write(0xDA, 0x45), Write(0xDB, 0x44)},
                0x00, 0x01, 0},
        SetCase{"PowerDutyExtreme", kPowerDuty, 1, false, {Write(0xDE, 0x04), Write(0xDA, 0x44), Write(0xDB, 0x44)},
                0x00, 0x01, 1},
        SetCase{"PhaseControlStandard", kPhaseControl, 0, false,
                {Write(0x8C, 0x00), Write(0x8D, 0x00), Write(0x8E, 0x00), Write(0x8F, 0x00)}, 0x00, 0x02, 0},
        SetCase{"PhaseControlOptimized", kPhaseControl, 1, false,
                {Write(0x8C, 0x33), Write(0x8D, 0x33), Write(0x8E, 0x19), Write(0x8F, 0xE0)}, 0x00, 0x02, 1},
        SetCase{"PhaseControlExtreme", kPhaseControl, 2, false,
                {Write(0x8C, 0x33), Write(0x8D, 0x33), Write(0x8E, 0x19), Write(0x8F, 0x00)}, 0x00, 0x02, 2},
        SetCase{"GraphicsLoadLine", kGraphicsLoadLine, 2, false, {Write(0xFD, 0xAA)}, 0x04, 0x00, 2},
        SetCase{"GraphicsCurrentCapability", kGraphicsCurrent, 1, false, {Write(0xFE, 0x09)}, 0x08, 0x00, 1},
        SetCase{"GraphicsSwitchingFrequency", kGraphicsSwitching, 0x301, false, {}, 0x00, 0x00, 0x301},
        SetCase{"GraphicsFixedFrequency", kGraphicsFixedFrequency, 0x205, false, {Write(0xD9, 0x77)}, 0x10, 0x00,
                0x205}),
    test::PrintedName());

// The whole port trace of one Set: the CMOS read-modify-write comes before
// the first controller access, and each byte is taken before the next.
TEST_F(VrmTest, PowerDutySetInPortOrder) {
  const size_t mark = Mark();
  Set(Item(kPowerDuty), 0);
  using sim::PortIn;
  using sim::PortOut;
  std::vector<sim::Access> expected = {PortOut(0x70, 0x5B), PortIn(0x71, kCmosFlagged), PortOut(0x71, kCmosCleared)};
  const std::vector<sim::Access> writes = test::PortTrace(
      {test::EcOut(0xFF, 0), test::EcOut(0xDE, 0x04), test::EcOut(0xDA, 0x45), test::EcOut(0xDB, 0x44)});
  expected.insert(expected.end(), writes.begin(), writes.end());
  expected.insert(expected.end(), {PortIn(0x66, 0x00), PortOut(0x66, 0xB0), PortIn(0x66, 0x00),  //
                                   PortIn(0x66, 0x00), PortOut(0x62, 0x00), PortIn(0x66, 0x00),  //
                                   PortIn(0x66, 0x00), PortOut(0x62, 0x01), PortIn(0x66, 0x00)});
  EXPECT_EQ(Since(mark), expected);
}

struct ReadBackCase {
  const char* Name;
  ItemId Id;
  uint32_t Before;  // the last Set's Value; 0: no Set since load
  std::vector<Tx> Reads;  // the registers as the Get finds them, in its order
  uint32_t Value;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.Name; }

class VrmReadBack : public VrmTest, public ::testing::WithParamInterface<ReadBackCase> {};

// The Get selects page 0, reads its registers and answers the index of the
// first code that matches, else the last Set's whole Value; always status 1,
// never 0x21, though Default is 0.
TEST_P(VrmReadBack, AnswersTheIndexOfTheCodeHeld) {
  const ReadBackCase& c = GetParam();
  if (c.Before) {
    ASSERT_EQ(Set(Item(c.Id), c.Before).Status, StatusOk);
  }
  for (const Tx& r : c.Reads) Ec().SetRam(0, r.Address, r.Value);
  Ec().ClearLog();
  const ItemRequest get = Get(Item(c.Id));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, c.Value);
  EXPECT_EQ(Ec().Log(), Join({kPage0}, c.Reads));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, VrmReadBack,
    ::testing::Values(
        ReadBackCase{"LoadLineLevel3", kLoadLine, 0, {Read(0xF1, 0xAA)}, 2},
        ReadBackCase{"LoadLineFirstEntry", kLoadLine, 3, {Read(0xF1, 0xDD)}, 0},
        ReadBackCase{"LoadLineLastEntry", kLoadLine, 0, {Read(0xF1, 0x22)}, 6},
        ReadBackCase{"LoadLineUnknownBeforeAnySet", kLoadLine, 0, {Read(0xF1, 0x10)}, 0},
        ReadBackCase{"LoadLineUnknownAfterASet", kLoadLine, 0x105, {Read(0xF1, 0x10)}, 0x105},
        ReadBackCase{"LoadLineAfterASet", kLoadLine, 0x105, {Read(0xF1, 0x44)}, 5},
        ReadBackCase{"CurrentCapabilityLast", kCurrentCapability, 0, {Read(0xF2, 0x0C)}, 4},
        ReadBackCase{"CurrentCapabilityUnknown", kCurrentCapability, 3, {Read(0xF2, 0x0D)}, 3},
        ReadBackCase{"CurrentCapabilityReadsNotLoadLine", kCurrentCapability, 0, {Read(0xF2, 0xAA)}, 0},
        ReadBackCase{"GraphicsLoadLine", kGraphicsLoadLine, 0, {Read(0xFD, 0xCC)}, 1},
        ReadBackCase{"GraphicsCurrentCapability", kGraphicsCurrent, 2, {Read(0xFE, 0x09)}, 1},
        ReadBackCase{"PhaseOptimized", kPhaseControl, 0,
                     {Read(0x8C, 0x33), Read(0x8D, 0x33), Read(0x8E, 0x19), Read(0x8F, 0xE0)}, 1},
        ReadBackCase{"PhaseExtreme", kPhaseControl, 0,
                     {Read(0x8C, 0x33), Read(0x8D, 0x33), Read(0x8E, 0x19), Read(0x8F, 0x00)}, 2},
        ReadBackCase{"PhaseStandard", kPhaseControl, 2,
                     {Read(0x8C, 0x00), Read(0x8D, 0x00), Read(0x8E, 0x00), Read(0x8F, 0x00)}, 0},
        ReadBackCase{"PhaseLastByteUnknown", kPhaseControl, 0x201,
                     {Read(0x8C, 0x33), Read(0x8D, 0x33), Read(0x8E, 0x19), Read(0x8F, 0xE1)}, 0x201},
        ReadBackCase{"PhaseFirstByteUnknown", kPhaseControl, 0,
                     {Read(0x8C, 0x00), Read(0x8D, 0x33), Read(0x8E, 0x19), Read(0x8F, 0xE0)}, 0},
        ReadBackCase{"PhaseBytesOutOfOrder", kPhaseControl, 1,
                     {Read(0x8C, 0x19), Read(0x8D, 0x33), Read(0x8E, 0x33), Read(0x8F, 0x00)}, 1},
        // No read-back: the page select alone, then the last Set's Value.
        ReadBackCase{"SwitchingFrequency", kSwitchingFrequency, 1, {}, 1},
        ReadBackCase{"SpreadSpectrum", kSpreadSpectrum, 0x102, {}, 0x102},
        ReadBackCase{"PowerDutyNeverReadsTheController", kPowerDuty, 1, {}, 1},
        ReadBackCase{"PowerDutyBeforeAnySet", kPowerDuty, 0, {}, 0},
        ReadBackCase{"GraphicsSwitchingFrequency", kGraphicsSwitching, 0x301, {}, 0x301}),
    test::PrintedName());

// The fixed frequencies answer the last Set's index without touching any
// hardware, whatever the controller holds.
TEST_F(VrmTest, FixedFrequencyGetsTouchNothing) {
  for (ItemId id : {kFixedFrequency, kGraphicsFixedFrequency}) {
    size_t mark = Mark();
    EXPECT_EQ(Get(Item(id)).Value, 0u);
    EXPECT_TRUE(Since(mark).empty());
    Set(Item(id), 3);
    Ec().SetRam(0, 0xD8, 0x22);
    Ec().SetRam(0, 0xD9, 0x22);
    mark = Mark();
    const ItemRequest get = Get(Item(id));
    EXPECT_EQ(get.Status, StatusOk);
    EXPECT_EQ(get.Value, 3u);
    EXPECT_TRUE(Since(mark).empty());
  }
}

// gVrmManualFrequency starts at 0, follows the low byte of each Set of "CPU
// VRM Switching Frequency" and gates only "VRM Spread Spectrum".
TEST_F(VrmTest, ManualFrequencyGatesSpreadSpectrum) {
  Set(Item(kSpreadSpectrum), 1);          // automatic at load
  Set(Item(kSwitchingFrequency), 0x201);  // low byte 1: manual
  Set(Item(kSpreadSpectrum), 1);          // left alone
  Set(Item(kFixedFrequency), 2);          // written all the same
  Set(Item(kGraphicsSwitching), 0);       // no bearing on the flag
  Set(Item(kSpreadSpectrum), 0);
  Set(Item(kSwitchingFrequency), 0x100);  // low byte 0: automatic
  Set(Item(kSpreadSpectrum), 0);
  const std::vector<Tx> expected = {
      kPage0, Write(0xD8, 0xFF), Notice(0x80, 0),
      kPage0, Notice(0, 0),
      kPage0, Notice(0, 0),
      kPage0, Write(0xD8, 0x44), Notice(0x80, 0),
      kPage0, Notice(0, 0),
      kPage0, Notice(0, 0),
      kPage0, Notice(0, 0),
      kPage0, Write(0xD8, 0x33), Notice(0x80, 0),
  };
  EXPECT_EQ(Ec().Log(), expected);
  EXPECT_EQ(Get(Item(kSpreadSpectrum)).Value, 0u);
}

// The flag item keeps its Cache "not loaded" until the group's first Set,
// which stores 0 through it; it then answers from its cache.
TEST_F(VrmTest, EverySetClearsTheCmosFlagThroughItsItem) {
  auto* flag = static_cast<CmosItem*>(Item(kCmosFlag));
  EXPECT_EQ(flag->Cache, StoredItem::NotLoaded);
  for (ItemId id : kSettings) {
    board.Cmos().SetByte(kCmosIndex, kCmosFlagged);
    Set(Item(id), 1, 0);
    EXPECT_EQ(board.Cmos().Byte(kCmosIndex), kCmosCleared) << std::hex << id;
    EXPECT_EQ(flag->Cache, 0u);
  }
  board.Cmos().SetByte(kCmosIndex, kCmosFlagged);
  const size_t mark = Mark();
  const ItemRequest get = Get(flag);
  EXPECT_EQ(get.Value, 0u);
  EXPECT_EQ(get.Status, StatusOkDefault);
  EXPECT_TRUE(Since(mark).empty());
}

struct OutOfRange {
  ItemId Id;
  uint32_t Count;
};

// An index past the code table names no code: the Set is refused with
// status 0 and touches nothing, and the Get still answers the last value.
TEST_F(VrmTest, IndexPastTheCodeTableIsRefused) {
  const OutOfRange cases[] = {{kLoadLine, 7},        {kCurrentCapability, 5}, {kFixedFrequency, 6},
                              {kPowerDuty, 2},       {kPhaseControl, 3},      {kGraphicsLoadLine, 7},
                              {kGraphicsCurrent, 5}, {kGraphicsFixedFrequency, 6}};
  for (const OutOfRange& c : cases) {
    BoardItem* item = Item(c.Id);
    ASSERT_EQ(Set(item, c.Count - 1).Status, StatusOk);
    const std::vector<Tx> log = Ec().Log();
    for (uint32_t value : {c.Count, c.Count | 0x100, 0xFFu}) {
      board.Cmos().SetByte(kCmosIndex, kCmosFlagged);
      const size_t mark = Mark();
      EXPECT_EQ(Set(item, value).Status, StatusFailed) << std::hex << c.Id << " " << value;
      EXPECT_TRUE(Since(mark).empty()) << std::hex << c.Id << " " << value;
    }
    EXPECT_EQ(Ec().Log(), log);
    EXPECT_EQ(Get(item).Value, c.Count - 1) << std::hex << c.Id;
  }
}

struct FaultCase {
  const char* Name;
  Mode EcMode;
  uint32_t Polls;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

class VrmFaultyController : public VrmTest, public ::testing::WithParamInterface<FaultCase> {};

// Every Get and Set returns within one poll bound per controller operation
// it makes (page select, each register, the notice's three bytes). No
// transaction completes, so no data byte is ever sent: above all none after a
// notice command the controller did not take. Every Set fails; a Get fails
// with Value 0 where it reads codes back, and elsewhere answers the value
// last set.
TEST_P(VrmFaultyController, BoundsEveryCallAndSendsNoStrayData) {
  Ec().SetMode(GetParam().EcMode, GetParam().Polls);
  const ItemId readsBack[] = {kLoadLine, kCurrentCapability, kPhaseControl, kGraphicsLoadLine, kGraphicsCurrent};
  for (ItemId id : kSettings) {
    BoardItem* item = Item(id);
    size_t mark = Mark();
    EXPECT_EQ(Set(item, 1).Status, StatusFailed) << std::hex << id;
    EXPECT_LE(StatusReadsSince(mark), (1 + 4 + 3) * EcPollLimit) << std::hex << id;
    EXPECT_EQ(WritesSince(mark, EcDataPort), 0u) << std::hex << id;
    mark = Mark();
    const ItemRequest get = Get(item);
    const bool failed = std::find(std::begin(readsBack), std::end(readsBack), id) != std::end(readsBack);
    EXPECT_EQ(get.Status, failed ? StatusFailed : StatusOk) << std::hex << id;
    EXPECT_EQ(get.Value, failed ? 0u : 1u) << std::hex << id;
    EXPECT_LE(StatusReadsSince(mark), (1 + 4) * EcPollLimit) << std::hex << id;
    EXPECT_EQ(WritesSince(mark, EcDataPort), 0u) << std::hex << id;
  }
  EXPECT_TRUE(Ec().Log().empty());
  EXPECT_EQ(board.Cmos().Byte(kCmosIndex), kCmosCleared);
}

INSTANTIATE_TEST_SUITE_P(Modes, VrmFaultyController,
                         ::testing::Values(FaultCase{"Absent", Mode::Absent, 0},
                                           FaultCase{"StuckBusy", Mode::StuckBusy, 0},
                                           FaultCase{"TakesNoByteInTime", Mode::Slow, 2 * EcPollLimit}),
                         test::PrintedName());

// The chain builds its 16 items in order into the group's slots.
TEST_F(VrmTest, ChainBuildsTheGroupInOrder) {
  const ItemId order[] = {0x0E0A0011, 0x0E020012, 0x0E0B0013, 0x0E0600A0, 0x0E0600A1, 0x0E080020,
                          0x0E080021, 0x0E070022, 0x0E010025, 0x0E070023, 0x0E080024, 0x0E080026,
                          0x0E08002A, 0x0E08002B, 0x0E070072, 0x0E010075};
  const HostExports& e = images.front()->Exports();
  std::vector<const HostSlot*> group;
  for (uint32_t i = 0; i < e.SlotCount; ++i)
    if (e.Slots[i].Index >= VrmSlots && e.Slots[i].Index < DeviceSlots) group.push_back(&e.Slots[i]);
  ASSERT_EQ(group.size(), std::size(order));
  for (size_t i = 0; i < group.size(); ++i) {
    EXPECT_EQ(group[i]->Id, order[i]) << i;
    EXPECT_EQ(group[i]->Index, VrmSlots + i) << i;
    ASSERT_NE(*group[i]->Slot, nullptr) << i;
  }
  EXPECT_STREQ(group[4]->ClassName, "CmosItem");
  EXPECT_STREQ(group[5]->ClassName, "VrmOptionItem");
  EXPECT_STREQ(group[8]->ClassName, "VrmFixedFrequencyItem");
}

struct Described {
  ItemId Id;
  const char* Name;
  uint32_t Flags, Default;
  int32_t Base;
  uint32_t Step, Count;
  std::vector<std::string> Options;
};

void PrintTo(const Described& d, std::ostream* os) { *os << std::hex << "item 0x" << d.Id; }

class VrmDescriptor : public VrmTest, public ::testing::WithParamInterface<Described> {};

TEST_P(VrmDescriptor, IsHandedOutWhole) {
  const Described& want = GetParam();
  if (!want.Options.empty()) {
    EXPECT_EQ(want.Count, want.Options.size()) << "one name per value";
  }
  test::ExpectDescriptor(Item(want.Id), {want.Id, want.Name, want.Flags, want.Default, want.Base, want.Step,
                                           want.Count, want.Options});
}

const std::vector<std::string> kLevels = {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7"};
const std::vector<std::string> kPercents = {"100%", "110%", "120%", "130%", "140%"};

INSTANTIATE_TEST_SUITE_P(
    Rows, VrmDescriptor,
    ::testing::Values(Described{0x0E0A0011, "ICPU Value", 0, 0, 0, 0, 0, {}},
                      Described{0x0E0B0013, "PCPU Value", 0, 0, 0, 0, 0, {}},
                      Described{0x0E0600A0, nullptr, 0x40000000, 3, 0, 0, 0, {}},
                      Described{kCmosFlag, nullptr, 0, 0, 0, 1, 1, {}},
                      Described{kLoadLine, "CPU Load-line Calibration", 0, 0, 0, 0, 7, kLevels},
                      Described{kCurrentCapability, "CPU Current Capability", 0, 0, 0, 0, 5, kPercents},
                      Described{kSwitchingFrequency, "CPU VRM Switching Frequency", 0, 0, 0, 1, 2, {}},
                      Described{kFixedFrequency, "Fixed CPU VRM Switching Frequency", 0, 30, 25, 5, 6, {}},
                      Described{kPowerDuty, "CPU Power Duty Control", 0, 0, 0, 0, 2, {"N.Kovar", "Extreme"}},
                      Described{kPhaseControl, "CPU Power Phase Control", 0, 0, 0, 0, 3,
                                {"Standard", "Optimized", "Extreme"}},
                      Described{kGraphicsCurrent, "CPU Graphics Current Capability", 0, 0, 0, 0, 5, kPercents},
                      Described{kGraphicsSwitching, "CPU Graphics Switching Frequency", 0, 0, 0, 1, 2, {}},
                      Described{kGraphicsFixedFrequency, "Fixed CPU Graphics VRM Switching Frequency", 0, 30, 25,
                                5, 6, {}}),
    test::PrintedName());

// The markers accept a Get and refuse a Set; the header is a constant.
TEST_F(VrmTest, MarkersAndHeaderChangeNothing) {
  const size_t mark = Mark();
  for (ItemId id : {0x0E0A0011u, 0x0E020012u, 0x0E0B0013u}) {
    EXPECT_EQ(Get(Item(id)).Status, StatusOk);
    EXPECT_EQ(Set(Item(id), 1).Status, StatusUnsupported);
  }
  const ItemRequest header = Get(Item(0x0E0600A0));
  EXPECT_EQ(header.Status, StatusOk);
  EXPECT_EQ(header.Value, 3u);
  EXPECT_TRUE(Since(mark).empty());
}

// The chain run straight from the driver library, as a fresh load would run
// it, so a test can leave the flag item out.
class VrmChain : public test::LibraryTest {
 protected:
  VrmChain() { board.Cmos().SetByte(kCmosIndex, kCmosFlagged); }
  static void Run() {
    for (InitStep step = InitVrmItems(); step.Run;) step = step.Run();
  }
  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }
};

// Without the flag item a Set leaves CMOS alone and does the rest.
TEST_F(VrmChain, AnAbsentFlagItemIsSkipped) {
  Run();
  gItemSlots[VrmSlots + 4] = nullptr;
  ItemRequest request = {};
  request.Value = 1;
  gItemSlots[VrmSlots + 5]->Set(request);  // "CPU Load-line Calibration"
  EXPECT_EQ(request.Status, StatusOk);
  for (const sim::Access& a : board.Trace().Entries()) EXPECT_NE(a.Address, 0x70u);
  EXPECT_EQ(board.Cmos().Byte(kCmosIndex), kCmosFlagged);
  EXPECT_EQ(Ec().Log(), (std::vector<Tx>{kPage0, Write(0xF1, 0xCC), Notice(0x01, 0x00)}));
}

}  // namespace
