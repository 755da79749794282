// The overclocking group: its descriptors as GetDescriptor hands them out,
// the settings that only describe a range, the fields it keeps in variables
// and CMOS, the core select, the DRAM voltage in the embedded controller with
// its bounded completion wait, the graphics frequency through the mailbox and
// the chipset, the flex ratio, and what building the chain reads.
#include <cstring>

#include "core/arena.h"
#include "core/chains.h"
#include "core/firmware.h"
#include "hw/chipset.h"
#include "hw/ec.h"
#include "items/cpu/overclocking.h"
#include "platform/sim_platform.h"
#include "sim/acpi.h"
#include "sim/chipset.h"
#include "sim/ec.h"
#include "sim/hpet.h"
#include "sim/oc_mailbox.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using sim::AccessKind;

constexpr ItemId kHeader = 0x030600A0, kDramVoltage = 0x03020032, kCoreSelect = 0x030600F0;
constexpr ItemId kGraphicsFrequency = 0x03010060, kFlexRatio = 0x030100FB;

const std::u16string kOcName = u"VARSTORE_VXTQ_SETTINGS_NAME";

class OcTest : public test::DriverTest {
 protected:
  std::vector<uint8_t> Bytes(const std::u16string& name, const EFI_GUID& guid) {
    return board.Variables().Find(name, guid)->Data;
  }
  std::vector<uint8_t> OcBytes() { return Bytes(kOcName, sim::kOcSettingsVariableGuid); }
  void Patch(const std::u16string& name, const EFI_GUID& guid, uint32_t offset, std::vector<uint8_t> bytes) {
    auto data = Bytes(name, guid);
    std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
    board.Variables().Seed(name, guid, sim::kSetupAttributes, data);
  }
  void PatchOc(uint32_t offset, std::vector<uint8_t> bytes) {
    Patch(kOcName, sim::kOcSettingsVariableGuid, offset, std::move(bytes));
  }

  sim::EmbeddedController& Ec() { return board.Device<sim::EmbeddedController>(); }
  sim::OverclockingMailbox& Mailbox() { return board.Device<sim::OverclockingMailbox>(); }
  sim::Hpet& Hpet() { return board.Device<sim::Hpet>(); }

  ItemDescriptor Descriptor(ItemId id) { return test::DescriptorOf(Item(id)); }

  // The accesses since `mark` of one kind at one address.
  std::vector<sim::Access> Accesses(size_t mark, AccessKind kind, uint64_t address) {
    std::vector<sim::Access> found;
    for (const sim::Access& a : board.Trace().Since(mark))
      if (a.Kind == kind && a.Address == address) found.push_back(a);
    return found;
  }
  size_t EcReadsOf(uint8_t address) {
    size_t n = 0;
    for (const auto& t : Ec().Log()) n += t.Command == 0x80 && t.Address == address;
    return n;
  }
};

// --- Descriptors -----------------------------------------------------------

struct Described {
  ItemId Id;
  const char* Name;
  uint32_t Flags, Default, Base, Step, Count;
};

void PrintTo(const Described& d, std::ostream* os) { *os << std::hex << "item 0x" << d.Id; }

class OcDescriptor : public OcTest, public ::testing::WithParamInterface<Described> {};

// Every named item, the header and one of each kind of internal item, on the
// default board: four cores, graphics enabled with a chipset byte of 22 and
// both capability answers with bit 8.
TEST_P(OcDescriptor, IsHandedOutWhole) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Described& want = GetParam();
  const ItemDescriptor d = Descriptor(want.Id);
  EXPECT_EQ(d.Id, want.Id);
  if (want.Name) EXPECT_STREQ(d.Name, want.Name);
  else EXPECT_EQ(d.Name, nullptr);
  EXPECT_EQ(d.Flags, want.Flags);
  EXPECT_EQ(d.Default, want.Default);
  EXPECT_EQ(static_cast<uint32_t>(d.Base), want.Base);
  EXPECT_EQ(d.Step, want.Step);
  EXPECT_EQ(d.Count, want.Count);
  EXPECT_EQ(d.Options, nullptr);
  EXPECT_EQ(d.Min, 0u);
  EXPECT_EQ(d.Max, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OcDescriptor,
    ::testing::Values(Described{kHeader, nullptr, 0x40000000, 0, 0, 0, 0},
                      Described{0x03010011, "BCLK Frequency", 0x40000000, 6000, 0xFF009C40, 10, 46001},
                      Described{0x03020040, "PCH Core Voltage", 0x20000000, 10, 0xFE015F90, 1000, 91},
                      Described{kDramVoltage, "DRAM Voltage", 0x20000000, 0, 0xFF002730, 66, 153},
                      Described{0x03020012, "CPU Core Voltage", 0x20000000, 0, 600, 5, 221},
                      Described{0x03020061, "CPU Graphics Voltage", 0x20000000, 0, 600, 5, 221},
                      Described{0x03020038, "CPU VCCIO Voltage", 0x20000000, 4, 0xFE015F90, 1250, 73},
                      Described{0x03020039, "CPU System Agent Voltage", 0x20000000, 28, 0xFE011170, 1250, 89},
                      Described{0x03FF0030, nullptr, 0, 0, 0, 0, 0},
                      Described{0x0300FF18, nullptr, 0, 0, 0, 1, 1},
                      Described{0x03060013, "CPU Turbo Ratio", 0x40000000, 0, 0, 1, 84},
                      Described{0x030600F9, "Default CPU Turbo Ratio", 0x20000000, 0, 12, 1, 76},
                      Described{kCoreSelect, "Physical core select", 0x40000000, 0, 0, 0, 4},
                      Described{0x030600FD, "CPU Cache Ratio", 0, 0, 8, 1, 76},
                      Described{kGraphicsFrequency, "CPU Graphics Frequency", 0, 21, 0x02000001, 1, 60},
                      Described{kFlexRatio, "CPU Flex Ratio", 0, 0, 0, 1, 29}),
    test::PrintedName());

// --- Items that change nothing ---------------------------------------------

struct Inert {
  ItemId Id;
  uint32_t Status;  // what Get and Set report; kUntouched: the status stays as the caller left it
};
constexpr uint32_t kUntouched = 0x77;

void PrintTo(const Inert& c, std::ostream* os) { *os << std::hex << "item 0x" << c.Id; }

class InertItem : public OcTest, public ::testing::WithParamInterface<Inert> {};

// The voltage and base-clock settings, the two turbo ratios and the cache
// ratio leave the value, every variable and the hardware alone, with or
// without StoreFlag.
TEST_P(InertItem, GetAndSetReachNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  for (uint32_t flags : {0u, StoreFlag}) {
    for (bool set : {false, true}) {
      ItemRequest r = {kUntouched, 0x1234, flags, 0, nullptr};
      set ? Item(GetParam().Id)->Set(r) : Item(GetParam().Id)->Get(r);
      EXPECT_EQ(r.Status, GetParam().Status);
      EXPECT_EQ(r.Value, 0x1234u);
      EXPECT_EQ(r.Flags, flags);
    }
  }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
  EXPECT_TRUE(board.Variables().Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Items, InertItem,
                         ::testing::Values(Inert{0x03010011, StatusOk}, Inert{0x03020040, StatusOk},
                                           Inert{0x03020012, StatusOk}, Inert{0x03020061, StatusOk},
                                           Inert{0x03020038, StatusOk}, Inert{0x03020039, StatusOk},
                                           Inert{0x030600FD, StatusOk}, Inert{0x03060013, kUntouched},
                                           Inert{0x030600F9, kUntouched}),
                         test::PrintedName());

TEST_F(OcTest, HeaderReportsZeroAndRefusesSet) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest get = Get(Item(kHeader));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, 0u);
  EXPECT_EQ(Set(Item(kHeader), 1).Status, StatusUnsupported);
}

// --- Stored fields ---------------------------------------------------------

struct Field {
  ItemId Id;
  bool InSetup;  // else the overclocking settings variable
  uint32_t Offset, Size;
};

void PrintTo(const Field& f, std::ostream* os) { *os << std::hex << "item 0x" << f.Id; }

class FieldItem : public OcTest, public ::testing::WithParamInterface<Field> {
 protected:
  const std::u16string& Name() const {
    static const std::u16string setup = u"Setup";
    return GetParam().InSetup ? setup : kOcName;
  }
  const EFI_GUID& Guid() const {
    return GetParam().InSetup ? sim::kSetupVariableGuid : sim::kOcSettingsVariableGuid;
  }
};

// Each internal item reads its little-endian field, and a Set with StoreFlag
// rewrites exactly that field; without StoreFlag nothing is written.
TEST_P(FieldItem, ReadsAndWritesItsOwnField) {
  const Field& f = GetParam();
  Patch(Name(), Guid(), f.Offset - 1, {0xEE, 0x81, 0x82, 0x83, 0x84, 0xEE});
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const uint32_t seeded[] = {0, 0x81, 0x8281, 0, 0x84838281};
  EXPECT_EQ(Get(Item(f.Id)).Value, seeded[f.Size]);

  std::vector<uint8_t> expected = Bytes(Name(), Guid());
  EXPECT_EQ(Set(Item(f.Id), 0x12345678, 0).Status, StatusOk);
  EXPECT_TRUE(board.Variables().Writes().empty());
  EXPECT_EQ(Set(Item(f.Id), 0x12345678).Status, StatusOk);
  for (uint32_t i = 0; i < f.Size; ++i) expected[f.Offset + i] = static_cast<uint8_t>(0x12345678u >> (8 * i));
  EXPECT_EQ(Bytes(Name(), Guid()), expected);
  EXPECT_EQ(Get(Item(f.Id)).Value, 0x12345678u) << "the cache keeps the whole value";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldItem,
    ::testing::Values(Field{0x03FF0030, false, 0x292, 1}, Field{0x03FF0091, false, 0x293, 1},
                      Field{0x03FF0092, false, 0x2E8, 2}, Field{0x03FF0094, false, 0x312, 2},
                      Field{0x03FF0058, false, 0x2266, 1}, Field{0x03FF0050, false, 0xFF, 1},
                      Field{0x03FF0052, false, 0x1E37, 2}, Field{0x03FF0053, false, 0x1E8B, 2},
                      Field{0x03FF0054, true, 0x4F8, 1}, Field{0x03FF0055, false, 0x292, 1},
                      Field{0x03FF0056, false, 0x3A, 4}, Field{0x03FF0057, false, 0xE, 4},
                      Field{0x03FF0059, false, 0x2267, 1}, Field{kFlexRatio, false, 0x2370, 1}),
    test::PrintedName());

// Two items on byte 0x292 keep their own caches.
TEST_F(OcTest, ItemsSharingAFieldKeepTheirOwnCaches) {
  PatchOc(0x292, {7});
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Get(Item(0x03FF0030)).Value, 7u);
  Set(Item(0x03FF0055), 3);
  EXPECT_EQ(OcBytes()[0x292], 3);
  EXPECT_EQ(Get(Item(0x03FF0030)).Value, 7u);
}

struct CmosField {
  ItemId Id;
  uint8_t Index, Mask;
};

void PrintTo(const CmosField& f, std::ostream* os) { *os << std::hex << "item 0x" << f.Id; }

class CmosFieldItem : public OcTest, public ::testing::WithParamInterface<CmosField> {};

// 0x0300FF13 to 0x0300FF17 are whole bytes; 0x0300FF18 is bit 0 of 0x5D and
// a Set leaves the other seven bits.
TEST_P(CmosFieldItem, ReadsAndWritesItsBits) {
  const CmosField& f = GetParam();
  board.Cmos().SetByte(f.Index, 0xA7);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Get(Item(f.Id)).Value, 0xA7u & f.Mask);
  EXPECT_EQ(Set(Item(f.Id), 0x5A).Status, StatusOk);
  EXPECT_EQ(board.Cmos().Byte(f.Index), (0xA7 & ~f.Mask) | (0x5A & f.Mask));
  Set(Item(f.Id), 0x33, 0);
  EXPECT_EQ(board.Cmos().Byte(f.Index), (0xA7 & ~f.Mask) | (0x5A & f.Mask)) << "written without StoreFlag";
}

INSTANTIATE_TEST_SUITE_P(Bytes, CmosFieldItem,
                         ::testing::Values(CmosField{0x0300FF13, 0x49, 0xFF}, CmosField{0x0300FF14, 0x4B, 0xFF},
                                           CmosField{0x0300FF15, 0x4C, 0xFF}, CmosField{0x0300FF16, 0x4D, 0xFF},
                                           CmosField{0x0300FF17, 0x48, 0xFF}, CmosField{0x0300FF18, 0x5D, 0x01}),
                         test::PrintedName());

// --- Physical core select --------------------------------------------------

struct CoreCountCase {
  uint64_t Msr35;
  uint32_t Count;
};

class CoreSelect : public OcTest, public ::testing::WithParamInterface<CoreCountCase> {};

// Count is bits 16-23 of the core and thread count register, read once at
// load; a count of 256 or more keeps its low 8 bits.
TEST_P(CoreSelect, CountsTheCoresOnce) {
  board.Cpu().SetMsr(MsrCoreThreadCount, GetParam().Msr35);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Descriptor(kCoreSelect).Count, GetParam().Count);
  EXPECT_EQ(Accesses(0, AccessKind::MsrRead, MsrCoreThreadCount).size(), 1u);
}

void PrintTo(const CoreCountCase& c, std::ostream* os) { *os << std::hex << "MSR 0x35 0x" << c.Msr35; }

INSTANTIATE_TEST_SUITE_P(Registers, CoreSelect,
                         ::testing::Values(CoreCountCase{0x000C0018, 12}, CoreCountCase{0x01040008, 4},
                                           CoreCountCase{0xFFFFFFFF0000FFFF, 0}, CoreCountCase{0x00FF00FF, 255}),
                         test::PrintedName());

TEST_F(OcTest, CoreSelectKeepsTheLowByteInMemory) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Get(Item(kCoreSelect)).Value, 0u);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(Set(Item(kCoreSelect), 0x234, 0).Status, StatusOk);
  const ItemRequest r = Get(Item(kCoreSelect));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0x34u);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// --- DRAM voltage ----------------------------------------------------------

using Tx = sim::EmbeddedController::Transaction;
Tx EcWritten(uint8_t page, uint8_t address, uint8_t value) { return {0x81, page, address, value, {}}; }
Tx EcReadOf(uint8_t page, uint8_t address, uint8_t value) { return {0x80, page, address, value, {}}; }

struct DramCase {
  uint8_t High, Low;
  uint32_t Value;
};

class DramVoltage : public OcTest, public ::testing::WithParamInterface<DramCase> {};

// Page 0, then page 1, the code high byte first, page 0 again; the value is
// the code less 0x98, without a clamp.
TEST_P(DramVoltage, GetReadsTheCodeOnPage1) {
  Ec().SetRam(1, 0x3E, GetParam().High);
  Ec().SetRam(1, 0x3F, GetParam().Low);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  Ec().ClearLog();
  const ItemRequest r = Get(Item(kDramVoltage));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, GetParam().Value);
  EXPECT_EQ(Ec().Log(), (std::vector<Tx>{EcWritten(0, 0xFF, 0), EcWritten(0, 0xFF, 1),
                                         EcReadOf(1, 0x3E, GetParam().High), EcReadOf(1, 0x3F, GetParam().Low),
                                         EcWritten(1, 0xFF, 0)}));
  EXPECT_EQ(Ec().Page(), 0);
}

// Every Set writes the controller, with or without StoreFlag, and reads
// the status once when no change is in progress.
TEST_P(DramVoltage, SetWritesTheCodeOnPage1) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (uint32_t flags : {StoreFlag, 0u}) {
    Ec().SetRam(1, 0x3E, 0x55);
    Ec().SetRam(1, 0x3F, 0x55);
    Ec().ClearLog();
    const ItemRequest r = Set(Item(kDramVoltage), GetParam().Value, flags);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(Ec().Log(), (std::vector<Tx>{EcWritten(0, 0xFF, 1), EcWritten(1, 0x3E, GetParam().High),
                                           EcWritten(1, 0x3F, GetParam().Low), EcWritten(1, 0xFF, 0),
                                           EcReadOf(0, 0xD0, 0)}));
    EXPECT_EQ(Ec().Ram(1, 0x3E), GetParam().High);
    EXPECT_EQ(Ec().Ram(1, 0x3F), GetParam().Low);
    EXPECT_EQ(Ec().Page(), 0);
  }
  EXPECT_TRUE(board.Variables().Writes().empty()) << "the recorded field is never reached";
}

void PrintTo(const DramCase& c, std::ostream* os) {
  *os << std::hex << "code 0x" << int(c.High) << " 0x" << int(c.Low);
}

INSTANTIATE_TEST_SUITE_P(Codes, DramVoltage,
                         ::testing::Values(DramCase{0x00, 0x98, 0}, DramCase{0x01, 0x30, 152},
                                           DramCase{0x00, 0x00, 0xFFFFFF68}, DramCase{0x00, 0xB6, 30}),
                         test::PrintedName());

// Only the low 16 bits of value + 0x98 reach the controller.
TEST_F(OcTest, DramVoltageSetIsNotRangeChecked) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  Set(Item(kDramVoltage), 0x00ABFF00);
  EXPECT_EQ(Ec().Ram(1, 0x3E), 0xFF);
  EXPECT_EQ(Ec().Ram(1, 0x3F), 0x98);
}

// Each pass waits just over 10 us on the HPET before it reads the status;
// a change that never ends costs 200 passes and is reported as not confirmed.
TEST_F(OcTest, DramVoltageWaitsAtMost200Passes) {
  struct Case {
    uint8_t Status;
    size_t Passes;
    uint32_t Reported;
  };
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (const Case c : {Case{0x00, 1, StatusOk}, Case{0xF7, 1, StatusOk}, Case{0x08, 200, StatusFailed},
                       Case{0xFF, 200, StatusFailed}}) {
    SCOPED_TRACE(c.Status);
    Ec().SetRam(0, 0xD0, c.Status);
    Ec().ClearLog();
    const uint64_t before = Hpet().Counter();
    EXPECT_EQ(Set(Item(kDramVoltage), 30).Status, c.Reported);
    const double waited = static_cast<double>(Hpet().Counter() - before) * sim::Hpet::kDefaultPeriod / 1e9;
    EXPECT_EQ(EcReadsOf(0xD0), c.Passes);
    EXPECT_GT(waited, 10.0 * static_cast<double>(c.Passes));
    EXPECT_LT(waited, 30.0 * static_cast<double>(c.Passes));
    EXPECT_EQ(Ec().Page(), 0);
  }
}

// A controller that does not answer the status read ends the wait there:
// the write costs its four transactions and one read's budget, not 200, and
// fails.
TEST_F(OcTest, DramVoltageWaitEndsWhenTheControllerDoesNotAnswer) {
  using Mode = sim::EmbeddedController::Mode;
  ASSERT_EQ(Start(), EFI_SUCCESS);
  for (const Mode mode : {Mode::Absent, Mode::StuckBusy, Mode::NeverReady}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Ec().SetMode(mode);
    const size_t mark = board.Trace().Mark();
    EXPECT_EQ(Set(Item(kDramVoltage), 30).Status, StatusFailed);
    size_t statusReads = 0;
    for (const sim::Access& a : board.Trace().Since(mark))
      statusReads += a.Kind == sim::AccessKind::PortRead && a.Address == EcCommandPort;
    EXPECT_LE(statusReads, 5 * EcPollLimit);
  }
}

// The wait measures elapsed time, so a clock just below its 2^32 us wrap
// still waits about 10 us, not until the wait's bound.
TEST_F(OcTest, DramVoltageWaitSpansTheClockWrap) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  Hpet().SetPeriod(1000000000);  // a tick is a microsecond
  Hpet().SetTicksPerAccess(1);
  Hpet().SetCounter(0xFFFFFFFFull - 12);
  const size_t mark = board.Trace().Mark();
  Set(Item(kDramVoltage), 30);
  const size_t readings = Accesses(mark, AccessKind::MemRead, sim::Hpet::kDefaultBase + 0xF0).size();
  EXPECT_GE(readings, 3u);
  EXPECT_LE(readings, 4u);
}

struct ClockFault {
  const char* Name;
  void (*Break)(sim::Board& board);
  // At most: the first lookup's RSDP search (up to the RSDP, or the whole
  // window), then one pass's bound of readings of a stopped or unreachable
  // clock, or no reading at all of a clock that cannot be found.
  // Waiting in every pass would take 200 times as much, and a lookup on
  // every reading 100 RSDP searches.
  uint64_t MemoryReads;
};

void PrintTo(const ClockFault& c, std::ostream* os) { *os << c.Name; }

class DramVoltageClock : public OcTest, public ::testing::WithParamInterface<ClockFault> {};

// Without a running clock the first pass gives up waiting after its bound
// of readings (or at once, when no clock was found) and the remaining passes
// only read the status: the write ends, on page 0, and with the change never
// confirmed it fails. Every
// write looks for the clock once, so a second write costs the same.
TEST_P(DramVoltageClock, WithoutAClockTheWaitEndsByItsBound) {
  GetParam().Break(board);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  Ec().SetRam(0, 0xD0, 0x08);
  board.Memory().SetTraceReads(false);
  for (int write = 0; write < 2; ++write) {
    SCOPED_TRACE(write);
    Ec().ClearLog();
    const uint64_t reads = board.Memory().Reads();
    EXPECT_EQ(Set(Item(kDramVoltage), 30, 3).Status, StatusFailed);
    EXPECT_EQ(EcReadsOf(0xD0), DramVoltagePasses);
    EXPECT_EQ(Ec().Page(), 0);
    EXPECT_LE(board.Memory().Reads() - reads, GetParam().MemoryReads);
  }
}

constexpr uint64_t kRsdpSearchReads = 0x20000;

INSTANTIATE_TEST_SUITE_P(
    Boards, DramVoltageClock,
    ::testing::Values(ClockFault{"StoppedCounter", [](sim::Board& b) { b.Device<sim::Hpet>().Stop(); }, 67500},
                      ClockFault{"NoHpetBlock",
                                 [](sim::Board& b) { b.Memory().DetachDevice(sim::Hpet::kDefaultBase); }, 67500},
                      ClockFault{"TableGivesNoBase",
                                 [](sim::Board& b) { b.Memory().Poke32(sim::AcpiLayout{}.Hpet() + 44, 0); }, 67500},
                      ClockFault{"NoHpetTable",
                                 [](sim::Board& b) { b.Memory().Poke32(sim::AcpiLayout{}.Rsdt() + 36 + 8, 0); }, 67500},
                      ClockFault{"NoRsdt",
                                 [](sim::Board& b) { b.Memory().Poke32(sim::AcpiLayout{}.Rsdp + 16, 0); },
                                 kRsdpSearchReads + 1000},
                      ClockFault{"NoRsdp",
                                 [](sim::Board& b) {
                                   const uint8_t blank[8] = {};
                                   b.Memory().Poke(sim::AcpiLayout{}.Rsdp, blank, sizeof(blank));
                                 },
                                 kRsdpSearchReads + 1000}),
    [](const ::testing::TestParamInfo<ClockFault>& info) { return std::string(info.param.Name); });

// --- Graphics frequency ----------------------------------------------------

constexpr uint64_t kMailboxMsr = OverclockingMailbox;
constexpr uint64_t kCapabilities1 = 0x8000010100000000, kCapabilities3 = 0x8000030100000000;

sim::Access MsrOut(uint64_t value) { return {AccessKind::MsrWrite, kMailboxMsr, 8, value}; }
sim::Access MsrIn(uint64_t value) { return {AccessKind::MsrRead, kMailboxMsr, 8, value}; }

// With the integrated graphics disabled the item gets bit 26, keeps Default
// 0 and reaches neither the chipset byte nor the mailbox; its Get and Set
// then leave the hardware alone.
TEST_F(OcTest, GraphicsDisabledLeavesTheMailboxAlone) {
  board.Device<sim::HostBridge>().Set32(sim::HostBridge::kGraphicsControl, 0x243);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemDescriptor d = Descriptor(kGraphicsFrequency);
  EXPECT_EQ(d.Flags, 0x04000000u);
  EXPECT_EQ(d.Default, 0u);
  EXPECT_TRUE(Accesses(0, AccessKind::MsrRead, kMailboxMsr).empty());
  EXPECT_TRUE(Accesses(0, AccessKind::MsrWrite, kMailboxMsr).empty());
  EXPECT_TRUE(Accesses(0, AccessKind::MemRead, ChipsetGraphicsDefaultRegister).empty());
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(Get(Item(kGraphicsFrequency)).Status, StatusUnsupported);
  EXPECT_EQ(Set(Item(kGraphicsFrequency), 5).Status, StatusUnsupported);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// A board without the host bridge reads all ones: graphics disabled.
TEST_F(OcTest, GraphicsWithoutAHostBridgeCountsAsDisabled) {
  board.Memory().DetachDevice(sim::HostBridge::kBase);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(Descriptor(kGraphicsFrequency).Flags, 0x04000000u);
  EXPECT_TRUE(Mailbox().Commands().empty());
}

struct BuildCase {
  uint8_t ChipsetByte;
  uint32_t Capabilities1, Capabilities3;
  uint32_t Default, Flags;
};

class GraphicsBuild : public OcTest, public ::testing::WithParamInterface<BuildCase> {};

// Default is the chipset byte less one in 32 bits; bit 30 is set when either
// capabilities answer lacks bit 8. Each answer is read once more after its
// exchange, and nothing else touches the mailbox while the item is built.
TEST_P(GraphicsBuild, TakesDefaultAndFlagsFromTheHardware) {
  const BuildCase& c = GetParam();
  board.Device<sim::GraphicsRatioRegisters>().SetDefaultByte(c.ChipsetByte);
  Mailbox().SetCapabilities(1, c.Capabilities1);
  Mailbox().SetCapabilities(3, c.Capabilities3);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemDescriptor d = Descriptor(kGraphicsFrequency);
  EXPECT_EQ(d.Default, c.Default);
  EXPECT_EQ(d.Flags, c.Flags);
  std::vector<sim::Access> mailbox;
  for (const sim::Access& a : board.Trace().Entries())
    if (a.Address == kMailboxMsr && (a.Kind == AccessKind::MsrRead || a.Kind == AccessKind::MsrWrite))
      mailbox.push_back(a);
  const uint64_t answer1 = 0x0000010100000000 | c.Capabilities1, answer3 = 0x0000030100000000 | c.Capabilities3;
  EXPECT_EQ(mailbox, (std::vector<sim::Access>{MsrOut(kCapabilities1), MsrIn(answer1), MsrIn(answer1),
                                               MsrOut(kCapabilities3), MsrIn(answer3), MsrIn(answer3)}));
}

void PrintTo(const BuildCase& c, std::ostream* os) {
  *os << std::hex << "chipset 0x" << int(c.ChipsetByte) << " caps 0x" << c.Capabilities1 << " 0x"
      << c.Capabilities3;
}

INSTANTIATE_TEST_SUITE_P(Answers, GraphicsBuild,
                         ::testing::Values(BuildCase{0x10, 0x100, 0x100, 15, 0},
                                           BuildCase{0x00, 0x100, 0x100, 0xFFFFFFFF, 0},
                                           BuildCase{0x16, 0x000, 0x100, 21, 0x40000000},
                                           BuildCase{0x16, 0x100, 0xFFFFFEFF, 21, 0x40000000},
                                           BuildCase{0x16, 0x0FF, 0x0FF, 21, 0x40000000}),
                         test::PrintedName());

// A processor that takes its time shows the run bit for a few reads; one
// that never finishes costs each exchange 10000 reads, and the item is still
// built.
TEST_F(OcTest, GraphicsBuildWaitsForTheMailboxWithinItsBound) {
  struct Case {
    uint32_t Busy;
    bool Stuck;
    uint64_t Reads;  // of the register while the item is built
  };
  for (const Case c : {Case{3, false, 2 * (4 + 1)}, Case{0, true, 2 * (MailboxReadLimit + 1)}}) {
    sim::Board stuckBoard;
    sim::ConfigureDefaultBoard(stuckBoard);
    auto& mailbox = stuckBoard.Device<sim::OverclockingMailbox>();
    mailbox.SetBusyReads(c.Busy);
    mailbox.SetStuck(c.Stuck);
    stuckBoard.Trace().SetEnabled(false);
    sim::DriverImage image(stuckBoard);
    ASSERT_EQ(image.Start(), EFI_SUCCESS);
    EXPECT_EQ(mailbox.Reads(), c.Reads);
    EXPECT_EQ(mailbox.Commands(), (std::vector<uint64_t>{kCapabilities1, kCapabilities3}));
  }
}

struct RatioRead {
  uint32_t Busy;
  bool Stuck;
  uint32_t Value1;    // parameter 1's value in the processor
  uint32_t Reported;
  uint64_t Reads;
  uint32_t Status = StatusOk;
};

class GraphicsRead : public OcTest, public ::testing::WithParamInterface<RatioRead> {};

// One exchange of command 0x10 with parameter 1; the value is the answer's
// low 32 bits less one, unmasked. A mailbox that never finishes is read
// 10000 times and gives no value: the Get fails with Value 0.
TEST_P(GraphicsRead, AsksParameter1Only) {
  const RatioRead& c = GetParam();
  Mailbox().SetValue(1, c.Value1);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  Mailbox().SetBusyReads(c.Busy);
  Mailbox().SetStuck(c.Stuck);
  const uint64_t reads = Mailbox().Reads();
  const size_t commands = Mailbox().Commands().size();
  const ItemRequest r = Get(Item(kGraphicsFrequency));
  EXPECT_EQ(r.Status, c.Status);
  EXPECT_EQ(r.Value, c.Reported);
  EXPECT_EQ(Mailbox().Reads() - reads, c.Reads);
  EXPECT_EQ(std::vector<uint64_t>(Mailbox().Commands().begin() + commands, Mailbox().Commands().end()),
            std::vector<uint64_t>{0x8000011000000000});
}

void PrintTo(const RatioRead& c, std::ostream* os) {
  if (c.Stuck) {
    *os << "stuck mailbox";
  } else {
    *os << std::hex << "ratio 0x" << c.Value1 << " busy " << std::dec << c.Busy;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, GraphicsRead,
                         ::testing::Values(RatioRead{0, false, 0x10, 15, 1}, RatioRead{0, false, 0, 0xFFFFFFFF, 1},
                                           RatioRead{5, false, 0x16, 21, 6},
                                           RatioRead{0, true, 0x16, 0, MailboxReadLimit, StatusFailed}),
                         test::PrintedName());

// Command 0x11 with data value + 1, parameter 1 and then 3, then the low
// byte to the chipset; no answer is read beyond each exchange's own wait.
TEST_F(OcTest, GraphicsSetWritesBothParametersThenTheChipset) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = board.Trace().Mark();
  const ItemRequest r = Set(Item(kGraphicsFrequency), 0x1F, 0);
  EXPECT_EQ(r.Status, StatusOk);
  const std::vector<sim::Access> expected = {
      MsrOut(0x8000011100000020), MsrIn(0x0000011100000000), MsrOut(0x8000031100000020),
      MsrIn(0x0000031100000000), {AccessKind::MemWrite, ChipsetGraphicsRatioRegister, 1, 0x20}};
  EXPECT_EQ(board.Trace().Since(mark), expected);
  EXPECT_EQ(Mailbox().Value(1), 0x20u);
  EXPECT_EQ(Mailbox().Value(3), 0x20u);
  EXPECT_EQ(Get(Item(kGraphicsFrequency)).Value, 0x1Fu);
}

// No range check: value + 1 wraps to data 0 and ratio byte 0; the data is
// 32 bits and never reaches the command byte.
TEST_F(OcTest, GraphicsSetIsNotRangeChecked) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t commands = Mailbox().Commands().size();
  Set(Item(kGraphicsFrequency), 0xFFFFFFFF);
  Set(Item(kGraphicsFrequency), 0xFFFFFFFE);
  EXPECT_EQ(std::vector<uint64_t>(Mailbox().Commands().begin() + commands, Mailbox().Commands().end()),
            (std::vector<uint64_t>{0x8000011100000000, 0x8000031100000000, 0x80000111FFFFFFFF, 0x80000311FFFFFFFF}));
  EXPECT_EQ(board.Device<sim::GraphicsRatioRegisters>().Writes(),
            (std::vector<sim::GraphicsRatioRegisters::Write>{{0, 1, 0x00}, {0, 1, 0xFF}}));
}

// --- Flex ratio ------------------------------------------------------------

// The byte at 0x2370, cached; status 1 also when it equals Default 0.
TEST_F(OcTest, FlexRatioNeverReportsTheDefaultStatus) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ItemRequest r = Get(Item(kFlexRatio));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0u);
  PatchOc(0x2370, {9});
  EXPECT_EQ(Get(Item(kFlexRatio)).Value, 0u) << "cached";
  Set(Item(kFlexRatio), 0);
  r = Get(Item(kFlexRatio));
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 0u);
}

// A store that yields no value is a failure, not a ratio of 0.
TEST_F(OcTest, FlexRatioWithoutItsVariableFails) {
  board.Variables().Remove(kOcName, sim::kOcSettingsVariableGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest r = Get(Item(kFlexRatio));
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.Value, 0u);
}

// --- Building the chain ----------------------------------------------------

// The chain straight from the driver library, with the firmware reachable.
using OcChain = test::LibraryTest;

// An item that does not fit is left out, and so are its start-up reads.
TEST_F(OcChain, ItemsLeftOutOfAFullArenaReadNothing) {
  gArenaUsed = ArenaCapacity;
  test::RunChain(InitOverclockingItems);
  EXPECT_TRUE(board.Trace().Entries().empty());
  for (SlotIndex i = 0; i < 33; ++i) EXPECT_EQ(gItemSlots[OverclockingSlots + i], nullptr) << i;
}

// The CMOS ratio bytes answer before the performance chain runs.
TEST_F(OcChain, CmosRatiosAnswerRightAfterTheirChain) {
  test::RunChain(InitGeneralItems);
  test::RunChain(InitOverclockingItems);
  const SlotIndex slots[] = {SlotCmosSingleCoreRatio, SlotCmosCoreRatio2, SlotCmosCoreRatio3, SlotCmosCoreRatio4};
  const uint32_t bytes[] = {0x2D, 0x2C, 0x2B, 0x2A};
  for (size_t i = 0; i < 4; ++i) {
    ItemRequest r = {};
    gItemSlots[slots[i]]->Get(r);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, bytes[i]);
  }
}

}  // namespace
