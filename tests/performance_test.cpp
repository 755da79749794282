// The performance and power-saving group: its 35 rows in chain order, the
// field behind every stored item, "System Performance", the voltage-
// downgrade items (off, as the driver leaves them, and on, straight from the
// driver library), and the power-save switch with the order of its writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/slots.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/performance.h"
#include "platform/sim_platform.h"
#include "tests/fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

// Each UTF-16 unit is cut to one char, so this works for ASCII names such as "CpuSetup" and would
// garble others.
std::string Narrow(const std::u16string& name) { return std::string(name.begin(), name.end()); }

// The part of an item's descriptor that differs from row to row. The fields that are the same
// throughout the group (Base, Options, Min, Max) are checked against fixed zeros in the test. A
// null Name means that the item must have no name.
struct Row {
  ItemId Id;
  const char* Name;
  const char* Class;
  uint32_t Flags;
  uint32_t Default;
  uint32_t Step;
  uint32_t Count;
};

// The position matters as much as the content: row n is compared with the slot whose index is
// PerformanceSlots + n. An item added, removed or moved in the group needs the same change here
// and in the count of 35 that the test uses to collect the group.
constexpr Row kRows[] = {
    {0x0B0600A0, nullptr, "ConstantItem", 0x40000000, 3, 0, 0},
    {0x0B060001, "System Performance", "ByteValueItem", 0x20000000, 0, 0, 0},
    {0x0B060025, "ZOV VCORE downgrade table", "VcoreDowngradeTableItem", 0, 0, 0, 0},
    {0x0B060023, "CPU voltage downgrade", "VoltageDowngradeItem", 0, 0, 0, 0},
    {0x0B060024, "Set Turbo Profile", "TurboProfileItem", 0x40000000, 0, 1, 3},
    {0x0B24FF55, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B24FF00, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B24FF16, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B24FF17, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B24FF19, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B24FF03, nullptr, "RatioVariableItem", 0, 0, 0, 0},
    {0x0B24FF04, nullptr, "RatioVariableItem", 0, 0, 0, 0},
    {0x0B24FF05, nullptr, "RatioVariableItem", 0, 0, 0, 0},
    {0x0B24FF06, nullptr, "RatioVariableItem", 0, 0, 0, 0},
    {0x0B24FF11, nullptr, "RatioVariableItem", 0, 0, 0, 0},
    {0x0BFF0020, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0BFF0021, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0BFF0022, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0BFF0023, nullptr, "VariableItem", 0, 0, 0, 0},
    {0x0B070060, "Intel(R) SpeedStep(tm)", "VariableItem", 0, 0, 0, 0},
    {0x0B070061, "CPU C states", "VariableItem", 0, 0, 0, 0},
    {0x0B070062, "Package C State Limit", "VariableItem", 0, 0, 0, 0},
    {0x0B070063, "PCI Express Native Power Management", "VariableItem", 0, 0, 0, 0},
    {0x0B070064, "Native ASPM", "VariableItem", 0, 0, 0, 0},
    {0x0B070065, "PCH DMI ASPM", "VariableItem", 0, 0, 0, 0},
    {0x0B070066, "ASPM", "VariableItem", 0, 0, 0, 0},
    {0x0B070067, "DMI Link ASPM Control", "VariableItem", 0, 0, 0, 0},
    {0x0B070068, "PEG - ASPM", "VariableItem", 0, 0, 0, 0},
    {0x0B070070, "Hot Plug 1", "VariableItem", 0, 0, 0, 0},
    {0x0B070071, "Hot Plug 2", "VariableItem", 0, 0, 0, 0},
    {0x0B070072, "Hot Plug 3", "VariableItem", 0, 0, 0, 0},
    {0x0B070073, "Hot Plug 4", "VariableItem", 0, 0, 0, 0},
    {0x0B070074, "Hot Plug 5", "VariableItem", 0, 0, 0, 0},
    {0x0B070075, "Hot Plug 6", "VariableItem", 0, 0, 0, 0},
    {0x0B060055, "Set Power Save C-state", "PowerSaveItem", 0x20000000, 0, 0, 0},
};

TEST_F(DriverTest, PerformanceRowsStandInChainOrderWithTheirDescriptors) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const HostExports& e = images.front()->Exports();
  std::vector<const HostSlot*> group;
  // The group is picked out by index range and kept in the order of the exported slot table. A
  // slot standing in the wrong place there fails the Index check below even if its own index is
  // valid.
  for (uint32_t i = 0; i < e.SlotCount; ++i)
    if (e.Slots[i].Index >= PerformanceSlots && e.Slots[i].Index < PerformanceSlots + 35) group.push_back(&e.Slots[i]);
  // This has to stop the test on a mismatch, because the loop below indexes kRows by the position
  // in the group.
  ASSERT_EQ(group.size(), std::size(kRows));
  for (size_t n = 0; n < group.size(); ++n) {
    const Row& r = kRows[n];
    SCOPED_TRACE(testing::Message() << "row " << n << " 0x" << std::hex << r.Id);
    EXPECT_EQ(group[n]->Index, PerformanceSlots + n);
    EXPECT_STREQ(group[n]->ClassName, r.Class);
    // Slot points to the place that holds the item pointer, so that place must be filled before
    // the item is called through it.
    ASSERT_NE(*group[n]->Slot, nullptr);
    ItemDescriptor d = {};
    (*group[n]->Slot)->GetDescriptor(d);
    EXPECT_EQ(d.Id, r.Id);
    if (r.Name) EXPECT_STREQ(d.Name, r.Name);
    else EXPECT_EQ(d.Name, nullptr);
    EXPECT_EQ(d.Flags, r.Flags);
    EXPECT_EQ(d.Default, r.Default);
    EXPECT_EQ(d.Base, 0);
    EXPECT_EQ(d.Step, r.Step);
    EXPECT_EQ(d.Count, r.Count);
    EXPECT_EQ(d.Options, nullptr);
    EXPECT_EQ(d.Min, 0u);
    EXPECT_EQ(d.Max, 0u);
  }
  // Ties the named slot constant to its item: "Set Turbo Profile" is row 4, counted from 0, so
  // SlotSetTurboProfile has to be PerformanceSlots + 4.
  EXPECT_EQ(group[SlotSetTurboProfile - PerformanceSlots]->Id, 0x0B060024u);
}

// The field behind each stored item.
struct Field {
  // Offset counts bytes from the start of the variable's data, and Size is 1 or 2 bytes. Name and
  // GUID together select the variable.
  ItemId Id;
  const char16_t* Variable;
  const EFI_GUID* Guid;
  uint32_t Offset;
  uint32_t Size;
};

// GoogleTest finds this overload by argument type. Without it a parameter would be printed as raw
// bytes, pointers included, which says nothing about the item at fault.
void PrintTo(const Field& f, std::ostream* os) { *os << std::hex << "item 0x" << f.Id; }

constexpr const char16_t* kOc = u"VARSTORE_VXTQ_SETTINGS_NAME";

// One entry for each VariableItem and RatioVariableItem row of kRows, in the same order. The ratio
// items stand among the others because the same test must hold for them unchanged.
const Field kFields[] = {
    {0x0B24FF55, kOc, &sim::kOcSettingsVariableGuid, 0x0F7C, 1},
    {0x0B24FF00, kOc, &sim::kOcSettingsVariableGuid, 0x00D4, 1},
    {0x0B24FF16, kOc, &sim::kOcSettingsVariableGuid, 0x00D5, 1},
    {0x0B24FF17, kOc, &sim::kOcSettingsVariableGuid, 0x2266, 1},
    {0x0B24FF19, kOc, &sim::kOcSettingsVariableGuid, 0x0002, 2},
    {0x0B24FF03, kOc, &sim::kOcSettingsVariableGuid, 0x1EDF, 1},
    {0x0B24FF04, kOc, &sim::kOcSettingsVariableGuid, 0x1F08, 1},
    {0x0B24FF05, kOc, &sim::kOcSettingsVariableGuid, 0x1F31, 1},
    {0x0B24FF06, kOc, &sim::kOcSettingsVariableGuid, 0x1F5A, 1},
    {0x0B24FF11, kOc, &sim::kOcSettingsVariableGuid, 0x2371, 1},
    {0x0BFF0020, kOc, &sim::kOcSettingsVariableGuid, 0x2377, 1},
    {0x0BFF0021, kOc, &sim::kOcSettingsVariableGuid, 0x0153, 2},
    {0x0BFF0022, kOc, &sim::kOcSettingsVariableGuid, 0x0159, 2},
    {0x0BFF0023, u"Setup", &sim::kSetupVariableGuid, 0x1040, 1},
    {0x0B070060, u"CpuSetup", &sim::kCpuSetupGuid, 0x04F4, 1},
    {0x0B070061, u"CpuSetup", &sim::kCpuSetupGuid, 0x04F8, 1},
    {0x0B070062, u"CpuSetup", &sim::kCpuSetupGuid, 0x052F, 1},
    {0x0B070063, u"Setup", &sim::kSetupVariableGuid, 0x0004, 1},
    {0x0B070064, u"Setup", &sim::kSetupVariableGuid, 0x0005, 1},
    {0x0B070065, u"PchSetup", &sim::kPchSetupGuid, 0x0D11, 1},
    {0x0B070066, u"PchSetup", &sim::kPchSetupGuid, 0x09A5, 1},
    {0x0B070067, u"SaSetup", &sim::kSaSetupGuid, 0x07F3, 1},
    {0x0B070068, u"SaSetup", &sim::kSaSetupGuid, 0x0742, 1},
    {0x0B070070, u"PchSetup", &sim::kPchSetupGuid, 0x0918, 1},
    {0x0B070071, u"PchSetup", &sim::kPchSetupGuid, 0x0919, 1},
    {0x0B070072, u"PchSetup", &sim::kPchSetupGuid, 0x091A, 1},
    {0x0B070073, u"PchSetup", &sim::kPchSetupGuid, 0x091B, 1},
    {0x0B070074, u"PchSetup", &sim::kPchSetupGuid, 0x091C, 1},
    {0x0B070075, u"PchSetup", &sim::kPchSetupGuid, 0x091D, 1},
};

// Runs once per entry of kFields. Seed fills the whole variable behind the field and returns what
// it wrote; Stored fetches the present content, so a test can patch its own copy and compare every
// byte.
class StoredFields : public DriverTest, public ::testing::WithParamInterface<Field> {
 protected:
  // Every byte distinct from its neighbours and none 0, so that a read of
  // the wrong byte, a stray write and a Default answer all show.
  std::vector<uint8_t> Seed() {
    const Field& f = GetParam();
    // The present data is read just for its length, so the variable must already exist on the
    // board.
    std::vector<uint8_t> bytes = board.Variables().Find(f.Variable, *f.Guid)->Data;
    // Gives 1 to 251 and then starts again. The period is not 256, so an offset wrong by 0x100
    // shows as well: offset 0 holds 1, offset 0x100 holds 6.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251 + 1);
    board.Variables().Seed(f.Variable, *f.Guid, sim::kSetupAttributes, bytes);
    return bytes;
  }
  std::vector<uint8_t> Stored() {
    const Field& f = GetParam();
    return board.Variables().Find(f.Variable, *f.Guid)->Data;
  }
};

// Get reads the field little-endian; Set with StoreFlag rewrites that field
// and no other byte; without StoreFlag (a ratio item too) nothing is written.
TEST_P(StoredFields, GetReadsAndSetWritesTheItemsFieldOnly) {
  const Field& f = GetParam();
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // Seeding comes after Start, so the Get below has to go to the variable; a value read while the
  // driver loaded would not match the pattern.
  std::vector<uint8_t> bytes = Seed();
  BoardItem* item = Item(f.Id);
  const ItemRequest get = Get(item);
  EXPECT_EQ(get.Status, StatusOk);
  // The shift binds tighter than the OR, so the second byte is the high one. For item 0x0B24FF19
  // at offset 2 the bytes are 3 and 4, and the value is 0x0403.
  EXPECT_EQ(get.Value, f.Size == 1 ? bytes[f.Offset] : bytes[f.Offset] | bytes[f.Offset + 1] << 8);

  const size_t writes = board.Variables().Writes().size();
  // Flags 0 means no StoreFlag. The request still succeeds, but the write count must not move, and
  // the next Get must show the old value, so the refused value is not remembered either.
  EXPECT_EQ(Set(item, 0x1234A5C3, 0).Status, StatusOk);
  EXPECT_EQ(board.Variables().Writes().size(), writes);
  EXPECT_EQ(Get(item).Value, get.Value);

  EXPECT_EQ(Set(item, 0x1234A5C3).Status, StatusOk);
  // Of 0x1234A5C3 a one-byte field takes 0xC3, and a two-byte field takes 0xC3 followed by 0xA5.
  // Comparing the whole variable afterwards catches a write that is too wide or misplaced.
  bytes[f.Offset] = 0xC3;
  if (f.Size == 2) bytes[f.Offset + 1] = 0xA5;
  EXPECT_EQ(Stored(), bytes);
  // The answer is the full 32-bit value although the variable holds just its low one or two bytes,
  // so after a stored Set the item answers with the value it was given, not with a fresh read of
  // the field.
  EXPECT_EQ(Get(item).Value, 0x1234A5C3u);
}

INSTANTIATE_TEST_SUITE_P(Items, StoredFields, ::testing::ValuesIn(kFields),
                         test::PrintedName());

// "System Performance" keeps its byte in memory only, stored whatever the
// flags say.
TEST_F(DriverTest, SystemPerformanceKeepsTheLowByteInMemory) {
  // Values above a byte lose their upper bits without an error: 0x1FF reads back as 0xFF and 0x2A5
  // as 0xA5. The first Set passes flags 0 and must take effect all the same, unlike the stored
  // items above.
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(0x0B060001);
  EXPECT_EQ(Get(item).Value, 0u);
  // Marked after Start, so the accesses made while the driver loads are not counted against the
  // item.
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(Set(item, 0x1FF, 0).Status, StatusOk);
  EXPECT_EQ(Get(item).Value, 0xFFu);
  EXPECT_EQ(Set(item, 0x2A5).Status, StatusOk);
  EXPECT_EQ(Get(item).Value, 0xA5u);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

// Differs from every word the table is expected to write (0, 0xFFFFFFFF and the small amounts), so
// a word left untouched cannot pass for an answer.
constexpr uint32_t kSentinel = 0xDEADBEEF;

// Room for the block and one word more, so that a write past it shows.
struct Block {
  // The block is 20 bytes, that is five words, so Words[5] is the guard that must still hold the
  // sentinel after a Get.
  uint32_t Words[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
};

// Off, the downgrade table is the empty block on every call; the setting
// changes nothing and touches nothing.
TEST_F(DriverTest, VoltageDowngradeWhileOffAnswersTheEmptyBlockAndChangesNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* table = Item(0x0B060025);
  BoardItem* downgrade = Item(0x0B060023);
  const size_t mark = board.Trace().Mark();
  // Each call gets a fresh block full of sentinels, so the second pass proves that the block is
  // written again and not just left over from the first.
  for (int call = 0; call < 2; ++call) {
    Block block;
    ItemRequest r = {};
    r.Value = 0x1234;
    // The answer still fills all 20 bytes, so a caller must provide that much room whatever it
    // puts in BlockSize; the field serves as output and comes back as 20.
    r.BlockSize = 4;  // not read
    r.Block = block.Words;
    table->Get(r);
    EXPECT_EQ(r.Status, StatusOk);
    // The table answers through the block alone; Value is left as the caller set it.
    EXPECT_EQ(r.Value, 0x1234u);
    EXPECT_EQ(r.BlockSize, 20u);
    EXPECT_EQ(std::vector<uint32_t>(block.Words, block.Words + 6),
              (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFFFF, kSentinel}));
  }
  EXPECT_EQ(Set(table, 5).Status, StatusOk);
  // 0x10 and 0x80 are the values that do send a core voltage once the downgrade is on (see the
  // test with CoreVoltageDouble); 0 and 0xFFFFFFFF add the ends of the range. Neither StoreFlag
  // nor ApplyFlag may make a difference while it is off.
  for (uint32_t value : {0u, 0x10u, 0x80u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Set(downgrade, value, StoreFlag | ApplyFlag).Status, StatusOk);
    EXPECT_EQ(Set(downgrade, value, 0).Status, StatusOk);
  }
  EXPECT_EQ(Get(downgrade).Status, StatusOk);
  EXPECT_TRUE(board.Trace().Since(mark).empty()) << "no port, MSR, memory or firmware access";
}

// A request without a block has nowhere to take the answer: it is told the
// room needed and gets a failure, instead of a write through null.
TEST_F(DriverTest, TheDowngradeTableWithoutABlockFails) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // Zero initialisation leaves Block null, which is the case under test. BlockSize is filled in
  // even though the request fails, so a caller can learn the size first and ask again with a
  // buffer.
  ItemRequest r = {};
  Item(0x0B060025)->Get(r);
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.BlockSize, 20u);
}

// Straight from the driver library, with the downgrade switched on as
// nothing in the driver does.
class DowngradeOn : public ::testing::Test {
 protected:
  // VcoreDowngradeEnabled and gItemSlots are globals of the linked driver code and outlive a
  // single test. They are cleared before the switch is set, so nothing left by an earlier test
  // takes part.
  DowngradeOn() {
    SimAttachPlatform(board.PlatformOps());
    Reset();
    VcoreDowngradeEnabled = 1;
  }
  // The globals go back to off and empty for the tests that follow. The platform is detached here
  // in the body, while the board member it refers to still exists.
  ~DowngradeOn() override {
    Reset();
    SimAttachPlatform(nullptr);
  }
  // The slots are only set to null, not deleted, because a test may place a local object in them.
  // Such an object is gone by the time the destructor runs, so its pointer must not stay behind.
  static void Reset() {
    VcoreDowngradeEnabled = 0;
    for (BoardItem*& slot : gItemSlots) slot = nullptr;
  }

  sim::Board board;
};

// A processor as the table lookup sees it, and the amount it must lead to. Signature, brand text
// and Bins all take part in the choice, so a case can change one of them and keep the others.
struct DowngradeCase {
  const char* Name;
  uint32_t Signature;
  const char* BrandTail;  // after characters 0-15
  uint8_t Bins;
  uint32_t Amount;
};

void PrintTo(const DowngradeCase& c, std::ostream* os) { *os << c.Name; }

class DowngradeRows : public DowngradeOn, public ::testing::WithParamInterface<DowngradeCase> {};

TEST_P(DowngradeRows, AnswerHalfTheAmountAndTheAmount) {
  const DowngradeCase& c = GetParam();
  board.Cpu().SetSignature(c.Signature);
  // The head is exactly 16 characters long, so BrandTail begins at character 16, where its closing
  // bracket completes "(TM)".
  board.Cpu().SetBrand(std::string("Intel(R) Core(TM") + c.BrandTail);
  // The bins sit in bits 17 to 19 of the flex-ratio MSR, so 7 is the largest value that fits and
  // gives 0xE0000. The other bits are 0 here.
  board.Cpu().SetMsr(MsrFlexRatio, uint64_t{c.Bins} << 17);
  VcoreDowngradeTableItem item(ItemDescriptor{0x0B060025, "ZOV VCORE downgrade table", 0, 0, 0, 0, 0, nullptr, 0, 0});
  Block block;
  ItemRequest r = {};
  r.Value = 7;
  r.Block = block.Words;
  item.Get(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 7u);
  EXPECT_EQ(r.BlockSize, 20u);
  // The half is an integer division: amount 20 gives 10 and 20, while amount 5 gives 2 and 5. The
  // last word stays 0xFFFFFFFF as in the empty block, and the guard after it must be intact.
  EXPECT_EQ(std::vector<uint32_t>(block.Words, block.Words + 6),
            (std::vector<uint32_t>{c.Amount / 2, c.Amount, 0, 0, 0xFFFFFFFF, kSentinel}));
}

// "Row0" and "Stepping1WithBins" differ in the bins alone, and the amount drops from 20 to 5
// because row 0 no longer matches. The stepping is the low four bits of the signature, so
// 0x000906EA is stepping 10. Each case name becomes part of the test name and must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Processors, DowngradeRows,
    ::testing::Values(
        // Rows 0-8 by their keys: amounts 20 (index 4), 10 (3), 5 (2).
        DowngradeCase{"Row0", 0x000506E1, ") 0000 @ 1.60GHz", 0, 20},
        DowngradeCase{"Row2Unlocked", 0x000506E1, ") 0000 @ 2.60GHz", 7, 10},
        DowngradeCase{"Row4", 0x000506E3, ") i7-6700K CPU @ 4.00GHz", 7, 10},
        DowngradeCase{"Row5", 0x000506E8, ") 0000 @ 3.00GHz", 3, 5},
        // No row matches (row 0 wants a locked part): by stepping and bins.
        DowngradeCase{"Stepping1WithBins", 0x000506E1, ") 0000 @ 1.60GHz", 7, 5},
        DowngradeCase{"Stepping2NoBins", 0x000906E2, ") i7-7700K CPU @ 4.20GHz", 0, 10},
        DowngradeCase{"Stepping9WithBins", 0x000906E9, ") i7-7700K CPU @ 4.20GHz", 7, 5},
        DowngradeCase{"Stepping10NoBins", 0x000906EA, ") i7-8700K CPU @ 3.70GHz", 0, 5},
        DowngradeCase{"Stepping5WithBins", 0x000906E5, ") i7-7700K CPU @ 4.20GHz", 1, 10},
        DowngradeCase{"Stepping11WithBins", 0x000906EB, ") i7-7700K CPU @ 4.20GHz", 7, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

// Records the one Set the downgrade sends to "CPU Core Voltage".
class CoreVoltageDouble : public BoardItem {
 public:
  // Carries the descriptor of the real item, but the code under test reaches it through its place
  // in gItemSlots.
  CoreVoltageDouble() : BoardItem(ItemDescriptor{0x03020012, "CPU Core Voltage", 0, 0, 0, 0, 0, nullptr, 0, 0}) {}
  // The request is copied before its status is set, so the record shows it as the sender passed
  // it.
  void Set(ItemRequest& request) override {
    sets.push_back(request);
    request.Status = StatusOk;
  }
  std::vector<ItemRequest> sets;
};

TEST_F(DowngradeOn, TheSettingSendsTheCoreVoltageItsCodeCountedDownFrom0x7F) {
  VoltageDowngradeItem item(ItemDescriptor{0x0B060023, "CPU voltage downgrade", 0, 0, 0, 0, 0, nullptr, 0, 0});
  ItemRequest r = {};
  r.Value = 0x10;
  // The fixture has cleared every slot, so this Set finds no voltage item to pass the value to. It
  // must still report success.
  item.Set(r);  // "CPU Core Voltage" absent: skipped
  EXPECT_EQ(r.Status, StatusOk);

  CoreVoltageDouble voltage;
  // From here on the same item finds a target; the slot is looked up on each Set and not
  // remembered from the first one.
  gItemSlots[SlotCpuCoreVoltage] = &voltage;
  for (uint32_t value : {0x10u, 0x80u}) {
    r = {};
    r.Value = value;
    r.Flags = StoreFlag;
    item.Set(r);
    EXPECT_EQ(r.Status, StatusOk);
    // The caller's request keeps its own value, so the code for the voltage travels in a separate
    // request.
    EXPECT_EQ(r.Value, value);
  }
  ASSERT_EQ(voltage.sets.size(), 2u);
  // 0x7F - 0x10 = 0x6F. For 0x80 the subtraction goes below zero and wraps to 0xFFFFFFFF, which is
  // passed on without clamping.
  EXPECT_EQ(voltage.sets[0].Value, 0x6Fu);
  // The caller asked with StoreFlag, yet the voltage item receives ApplyFlag alone: the caller's
  // flags are not forwarded.
  EXPECT_EQ(voltage.sets[0].Flags, ApplyFlag);
  EXPECT_EQ(voltage.sets[1].Value, 0xFFFFFFFFu);
  EXPECT_EQ(voltage.sets[1].Flags, ApplyFlag);
}

// The fifteen power settings: where each lives, and its on and off value.
struct PowerField {
  // The name is a plain char string because it is also used in the text lines the tests compare;
  // the helpers convert it to UTF-16 for lookups.
  const char* Variable;
  uint32_t Offset;
  uint8_t On;
  uint8_t Off;
};

// The same places, in the same order, as items 0x0B070060 to 0x0B070075 in kFields, so a moved
// offset has to change in both tables. The order is also the expected order of writes. On is not
// always the larger value: the six bytes from 0x0918 are 0 when power saving is on and 1 when it
// is off.
constexpr PowerField kPowerFields[] = {
    {"CpuSetup", 0x04F4, 1, 0xFF}, {"CpuSetup", 0x04F8, 1, 0xFF}, {"CpuSetup", 0x052F, 6, 0xFF},
    {"Setup", 0x0004, 1, 0},       {"Setup", 0x0005, 1, 0},       {"PchSetup", 0x0D11, 1, 0},
    {"PchSetup", 0x09A5, 3, 0},    {"SaSetup", 0x07F3, 2, 0},     {"SaSetup", 0x0742, 3, 0},
    {"PchSetup", 0x0918, 0, 1},    {"PchSetup", 0x0919, 0, 1},    {"PchSetup", 0x091A, 0, 1},
    {"PchSetup", 0x091B, 0, 1},    {"PchSetup", 0x091C, 0, 1},    {"PchSetup", 0x091D, 0, 1},
};

class PowerSaveTest : public DriverTest {
 protected:
  static constexpr ItemId kPowerSave = 0x0B060055;

  // Looks up the vendor GUID by name. An unknown name is reported as a test failure, and the GUID
  // returned after that merely satisfies the return type.
  const EFI_GUID& Guid(const std::string& variable) {
    for (const sim::SetupVariableInfo& v : sim::kSetupVariables)
      if (variable == v.Name) return *v.Guid;
    ADD_FAILURE() << variable;
    return sim::kSetupVariableGuid;
  }
  std::vector<uint8_t> Data(const std::string& variable) {
    return board.Variables().Find(sim::Utf16(variable), Guid(variable))->Data;
  }
  // Replaces one byte by seeding the whole variable again, with the rest of its data kept. An
  // offset past the end throws from at() and does not grow the variable.
  void SetByte(const std::string& variable, uint32_t offset, uint8_t value) {
    std::vector<uint8_t> data = Data(variable);
    data.at(offset) = value;
    board.Variables().Seed(sim::Utf16(variable), Guid(variable), sim::kSetupAttributes, data);
  }
  // Every power field holds 0x5A, so that each write shows.
  void SeedFields() {
    // 0x5A is neither an on nor an off value of any field. A write of the value already there
    // would show no changed byte in WritesSince.
    for (const PowerField& f : kPowerFields) SetByte(f.Variable, f.Offset, 0x5A);
  }

  // Each write since `from`, as the variable and its changed bytes.
  std::vector<std::string> WritesSince(size_t from, std::map<std::string, std::vector<uint8_t>> before) {
    std::vector<std::string> out;
    const auto& writes = board.Variables().Writes();
    for (size_t w = from; w < writes.size(); ++w) {
      const std::string name = Narrow(writes[w].Name);
      std::string line = name;
      // A variable missing from `before` starts as an empty vector here, so its first write lists
      // all of its bytes.
      std::vector<uint8_t>& last = before[name];
      for (size_t i = 0; i < writes[w].Data.size(); ++i)
        if (i >= last.size() || last[i] != writes[w].Data[i]) {
          char text[24];
          std::snprintf(text, sizeof(text), " 0x%zX=%u", i, writes[w].Data[i]);
          line += text;
        }
      last = writes[w].Data;
      // A write that changes nothing still adds a line, with the bare name, so a superfluous
      // rewrite makes the comparison fail too.
      out.push_back(line);
    }
    return out;
  }
  std::map<std::string, std::vector<uint8_t>> Snapshot() {
    std::map<std::string, std::vector<uint8_t>> all;
    for (const sim::SetupVariableInfo& v : sim::kSetupVariables) all[v.Name] = Data(v.Name);
    return all;
  }
  // The format has to match the lines of WritesSince character for character: hexadecimal offset
  // without leading zeros, decimal value. The first line is "CpuSetup 0x4F4=1" for on and
  // "CpuSetup 0x4F4=255" for off.
  static std::vector<std::string> Expected(bool on) {
    std::vector<std::string> lines;
    for (const PowerField& f : kPowerFields) {
      char text[48];
      std::snprintf(text, sizeof(text), "%s 0x%X=%u", f.Variable, f.Offset, on ? f.On : f.Off);
      lines.push_back(text);
    }
    return lines;
  }
};

// Fifteen separate rewrites in the table's order, whatever the caller's
// flags; any value but 0 switches on. The caller's value stays.
TEST_F(PowerSaveTest, SetWritesEachSettingInTurnAndGetFollowsTheLimit) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  BoardItem* item = Item(kPowerSave);
  struct Case {
    uint32_t Value;
    uint32_t Flags;
    bool On;
  };
  // The cases alternate between on and off. 2 and 0x80000000 catch a test for 1 or for the low
  // bits alone, and flags 0 must still write, unlike the single stored items.
  for (const Case& c : {Case{1, StoreFlag, true}, Case{0, StoreFlag, false}, Case{2, 0, true}, Case{0, 0, false},
                        Case{0x80000000, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "value 0x" << std::hex << c.Value << " flags " << c.Flags);
    // The fields are seeded first, then the snapshot and the write count are taken, so both
    // describe the state just before Set.
    SeedFields();
    const auto before = Snapshot();
    const size_t from = board.Variables().Writes().size();
    const ItemRequest set = Set(item, c.Value, c.Flags);
    EXPECT_EQ(set.Status, StatusOk);
    EXPECT_EQ(set.Value, c.Value);
    EXPECT_EQ(WritesSince(from, before), Expected(c.On));
    const ItemRequest get = Get(item);
    EXPECT_EQ(get.Status, StatusOk);
    // Get derives its answer from the limit byte at 0x052F, which Set has just made 6 or 0xFF. It
    // therefore gives 1 even where the caller had set 2 or 0x80000000.
    EXPECT_EQ(get.Value, c.On ? 1u : 0u);
  }
}

// The pair is the byte placed in the limit field and the value Get must return for it.
class PowerSaveLimit : public PowerSaveTest, public ::testing::WithParamInterface<std::pair<uint8_t, uint32_t>> {};

// Only the limit's on value 6 reads as on.
TEST_P(PowerSaveLimit, GetReadsTheLimitField) {
  SetByte("CpuSetup", 0x052F, GetParam().first);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest get = Get(Item(kPowerSave));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, GetParam().second);
}

// 7 shows that the comparison is for equality and not "6 or more"; 0xFF is the value that
// switching off writes.
INSTANTIATE_TEST_SUITE_P(Limits, PowerSaveLimit,
                         ::testing::Values(std::pair<uint8_t, uint32_t>{6, 1}, std::pair<uint8_t, uint32_t>{7, 0},
                                           std::pair<uint8_t, uint32_t>{0xFF, 0},
                                           std::pair<uint8_t, uint32_t>{0, 0}),
                         [](const auto& info) { return "byte_" + std::to_string(info.param.first); });

// A limit that cannot be read reads as off.
TEST_F(PowerSaveTest, WithoutCpuSetupPowerSavingReadsAsOff) {
  // Removed before Start, so the driver must also load without this variable. The failed read then
  // shows in the value alone, and the status stays good.
  board.Variables().Remove(u"CpuSetup", sim::kCpuSetupGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest get = Get(Item(kPowerSave));
  EXPECT_EQ(get.Status, StatusOk);
  EXPECT_EQ(get.Value, 0u);
}

}  // namespace
