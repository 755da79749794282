// The variable and CMOS back-ends: which bytes a field is, what a Set leaves
// in the variable and in CMOS, every failure of the firmware on the way, and
// the pool buffer freed on every path.
#include <gtest/gtest.h>

#include <functional>

#include "core/firmware.h"
#include "core/storage.h"
#include "platform/sim_platform.h"
#include "sim/board.h"
#include "sim/default_board.h"
#include "tests/fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

// A store is tried first with these attributes and, when that is refused, once more with
// kBootOnly, which lacks only runtime access. The path cases tell the two attempts apart by these
// values.
constexpr uint32_t kFull = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr uint32_t kBootOnly = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr uint32_t kVariableSize = 0x40;

// Every byte distinct from its neighbours, so a stray write shows.
std::vector<uint8_t> Pattern(size_t size) {
  // Byte i is i * 7 + 3 modulo 256, so offset 0x20 holds 227 = 0xE3. Other cases rely on that
  // value, so a new formula means new expectations there.
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// A bare board: nothing but the variable each case seeds.
class StorageTest : public test::LibraryTest {
 public:
  // Runs before each case's own setup. A case that needs other contents seeds again, and the later
  // Seed replaces this one. Seeding is not logged in Writes(), so the counts there are of the
  // item's writes alone.
  StorageTest() : LibraryTest(BoardSetUp::Bare) { Seed(Pattern(kVariableSize)); }
  using LibraryTest::board;  // the path cases reach it
  // Checked after every case built on this fixture, so a path that leaks a buffer fails even where
  // the test body does not look at the pool.
  ~StorageTest() override {
    EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u) << "a pool buffer was not freed";
    EXPECT_EQ(board.Firmware().PoolAllocations(), board.Firmware().PoolFrees());
  }

  void Seed(std::vector<uint8_t> bytes, uint32_t attributes = kFull) {
    board.Variables().Seed(u"PchSetup", sim::kPchSetupGuid, attributes, std::move(bytes));
  }
  // Returns a copy, so a snapshot taken before a Set stays as it was. A missing variable gives an
  // empty vector: compare it freely, but index it only where the variable is known to exist.
  std::vector<uint8_t> Stored() {
    const sim::Variable* v = board.Variables().Find(u"PchSetup", sim::kPchSetupGuid);
    return v ? v->Data : std::vector<uint8_t>{};
  }
  uint64_t FirmwareCalls(size_t mark) {
    uint64_t n = 0;
    // The comparison adds 1 or 0, so port accesses in the same trace do not count.
    for (const sim::Access& a : board.Trace().Since(mark)) n += a.Kind == sim::AccessKind::Firmware;
    return n;
  }

  // A Get whose value equals Default reports StatusOkDefault instead of StatusOk. 0xEEEE is none
  // of the values the cases read, so they can expect plain StatusOk unless they pass a default of
  // their own.
  static ItemDescriptor Descriptor(uint32_t defaultValue = 0xEEEE) {
    ItemDescriptor d = {};
    d.Id = 0x03FF0001;
    d.Default = defaultValue;
    return d;
  }
  static VariableItem Field(uint32_t offset, uint32_t size, uint32_t defaultValue = 0xEEEE) {
    return VariableItem(Descriptor(defaultValue), InVariable(PchSetupVariable, offset, size));
  }
};

using test::DriverTest;

ItemRequest Get(BoardItem& item) {
  // Value starts at 0, so the failing path cases, which expect 0, also catch an item that puts
  // leftover buffer bytes into the request.
  ItemRequest request = {};
  item.Get(request);
  return request;
}

// Stores by default; pass 0 or ApplyFlag for a Set that must not reach the store. The returned
// request carries the status the item wrote into it.
ItemRequest Set(BoardItem& item, uint32_t value, uint32_t flags = StoreFlag) {
  ItemRequest request = {};
  request.Value = value;
  request.Flags = flags;
  item.Set(request);
  return request;
}

struct ReadCase {
  uint32_t Size;
  uint32_t Value;
};

class VariableReadTest : public StorageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(VariableReadTest, FieldIsLittleEndianAndZeroExtended) {
  const ReadCase& c = GetParam();
  std::vector<uint8_t> bytes = Pattern(kVariableSize);
  // Four different bytes make both order and width visible: one byte reads 0x11, two read 0x2211
  // and four read 0x84332211. The bytes beyond a narrow field are non-zero, so reading too far
  // changes the value.
  bytes[0x10] = 0x11, bytes[0x11] = 0x22, bytes[0x12] = 0x33, bytes[0x13] = 0x84;
  Seed(bytes);
  VariableItem item = Field(0x10, c.Size);
  const ItemRequest r = Get(item);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, c.Value);
}

// googletest finds this by its name and type, and PrintedName turns the text into the test name:
// "size 1" becomes size_1. Names within a suite must differ, so the text has to tell the cases
// apart.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << "size " << c.Size; }

INSTANTIATE_TEST_SUITE_P(Sizes, VariableReadTest,
                         ::testing::Values(ReadCase{1, 0x11}, ReadCase{2, 0x2211}, ReadCase{4, 0x84332211},
                                           ReadCase{3, 0x84332211}),  // any other size reads four bytes
                         test::PrintedName());

struct WriteCase {
  uint32_t Size;
  uint32_t Value;
  std::vector<uint8_t> Field;  // bytes 0x10.. afterwards
};

class VariableWriteTest : public StorageTest, public ::testing::WithParamInterface<WriteCase> {};

// The store takes only the low bytes of the value while the cache takes all of it. With size 2,
// 0x12345 leaves 0x45, 0x23 in the variable, yet the same item's Get answers 0x12345.
TEST_P(VariableWriteTest, SetPatchesOnlyTheFieldAndKeepsTheWholeValue) {
  const WriteCase& c = GetParam();
  VariableItem item = Field(0x10, c.Size);
  EXPECT_EQ(Set(item, c.Value).Status, StatusOk);
  std::vector<uint8_t> expected = Pattern(kVariableSize);
  std::copy(c.Field.begin(), c.Field.end(), expected.begin() + 0x10);
  EXPECT_EQ(Stored(), expected);
  // An assertion that stops the test, since the next lines index the first write.
  ASSERT_EQ(board.Variables().Writes().size(), 1u);
  EXPECT_EQ(board.Variables().Writes()[0].Attributes, kFull);
  EXPECT_EQ(board.Variables().Writes()[0].Data.size(), kVariableSize) << "rewritten whole, with its own size";
  const ItemRequest r = Get(item);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, c.Value) << "the cache keeps all 32 bits";
}

// The value is part of the text because size 2 occurs twice: size_2_value_0x345 and
// size_2_value_0x12345.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << std::hex << "size " << c.Size << " value 0x" << c.Value; }

INSTANTIATE_TEST_SUITE_P(Sizes, VariableWriteTest,
                         ::testing::Values(WriteCase{1, 0x1A5, {0xA5}}, WriteCase{2, 0x345, {0x45, 0x03}},
                                           WriteCase{2, 0x12345, {0x45, 0x23}},
                                           WriteCase{4, 0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE}}),
                         test::PrintedName());

// What the firmware or the variable can do wrong, and what Get and Set then
// report. A Set whose value did not reach the store fails and keeps the cache.
struct PathCase {
  const char* Name;
  // Changes the board before the item is built; an empty function leaves the healthy 64-byte
  // variable.
  std::function<void(StorageTest&)> Setup;
  uint32_t Offset;
  uint32_t Size;
  uint32_t GetStatus;
  uint32_t SetStatus;
  std::vector<uint32_t> SetAttributes;  // SetVariable calls, in order
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

class VariablePathTest : public StorageTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(VariablePathTest, SetReportsWhetherTheValueWasStored) {
  const PathCase& c = GetParam();
  if (c.Setup) c.Setup(*this);
  // Taken after Setup, so it describes the variable as the case left it, or is empty when the case
  // removed it. The comparison at the end then also shows that a failed Set created nothing.
  const std::vector<uint8_t> before = Stored();
  VariableItem item = Field(c.Offset, c.Size);
  const ItemRequest got = Get(item);
  EXPECT_EQ(got.Status, c.GetStatus);
  if (c.GetStatus == StatusFailed) {
    EXPECT_EQ(got.Value, 0u) << "no pool byte becomes a value";
  }
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u);
  // Read after the Get, so it is whatever that Get left in the cache, and a failed Set must not
  // disturb it.
  const uint32_t cacheBefore = item.Cache;

  EXPECT_EQ(Set(item, 0x5A).Status, c.SetStatus);
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u);
  std::vector<uint32_t> attributes;
  // Refused writes are logged too, so the list shows each attempt and its order, not only the one
  // that stored.
  for (const sim::VariableWrite& w : board.Variables().Writes()) attributes.push_back(w.Attributes);
  EXPECT_EQ(attributes, c.SetAttributes);
  if (c.SetStatus == StatusOk) {
    EXPECT_EQ(item.Cache, 0x5Au);
    std::vector<uint8_t> expected = before;
    // One byte is enough because the cases that succeed all have size 1. A wider one would also
    // need its upper bytes set to 0 here.
    expected[c.Offset] = 0x5A;
    EXPECT_EQ(Stored(), expected);
  } else {
    EXPECT_EQ(item.Cache, cacheBefore) << "a value that was not stored is not cached";
    EXPECT_EQ(Stored(), before);
  }
}

// A field fits when offset plus size is at most 0x40: 0x3F + 1 fits, while 0x3F + 2 and 0x40 + 1
// are both 0x41 and fail before any write. Failures of reading and of allocation are armed twice,
// once for the Get and once for the read a Set makes before patching. The oversized variable fails
// although its field at 0x20 lies well inside it.
INSTANTIATE_TEST_SUITE_P(
    Paths, VariablePathTest,
    ::testing::Values(
        PathCase{"Healthy", nullptr, 0x20, 1, StatusOk, StatusOk, {kFull}},
        PathCase{"LastByteOfTheVariable", nullptr, kVariableSize - 1, 1, StatusOk, StatusOk, {kFull}},
        PathCase{"Missing",
                 [](StorageTest& t) { t.board.Variables().Remove(u"PchSetup", sim::kPchSetupGuid); }, 0x20, 1,
                 StatusFailed, StatusFailed, {}},
        PathCase{"Unreadable",
                 [](StorageTest& t) { t.board.Variables().FailGet(EFI_DEVICE_ERROR, 2); }, 0x20, 1,
                 StatusFailed, StatusFailed, {}},
        PathCase{"LargerThanTheBuffer", [](StorageTest& t) { t.Seed(Pattern(0x10001)); }, 0x20, 1, StatusFailed,
                 StatusFailed, {}},
        PathCase{"NoPool", [](StorageTest& t) { t.board.Firmware().FailAllocations(2); }, 0x20, 1, StatusFailed,
                 StatusFailed, {}},
        PathCase{"FieldPastTheEnd", nullptr, kVariableSize - 1, 2, StatusFailed, StatusFailed, {}},
        PathCase{"FieldWhollyPastTheEnd", nullptr, kVariableSize, 1, StatusFailed, StatusFailed, {}},
        // Created without runtime access: the full set is refused, the retry stores.
        PathCase{"BootServiceOnlyVariable",
                 [](StorageTest& t) { t.Seed(Pattern(kVariableSize), kBootOnly); }, 0x20, 1, StatusOk, StatusOk, {kFull, kBootOnly}},
        // The retry with other attributes than the variable's is refused too.
        PathCase{"FirstWriteFails",
                 [](StorageTest& t) { t.board.Variables().FailSet(EFI_DEVICE_ERROR, 1); }, 0x20, 1, StatusOk,
                 StatusFailed, {kFull, kBootOnly}},
        PathCase{"BothWritesFail",
                 [](StorageTest& t) { t.board.Variables().FailSet(EFI_DEVICE_ERROR, 2); }, 0x20, 1, StatusOk,
                 StatusFailed, {kFull, kBootOnly}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.Name); });

// A failed read is not remembered: each Get costs one more GetVariable call, so the count follows
// the loop. Set fails rather than creating a variable that would hold a single field.
TEST_F(StorageTest, MissingVariableIsAskedForAgainAndNeverCreated) {
  board.Variables().Remove(u"PchSetup", sim::kPchSetupGuid);
  VariableItem item = Field(0x20, 1);
  for (uint64_t call = 1; call <= 3; ++call) {
    EXPECT_EQ(Get(item).Status, StatusFailed);
    EXPECT_EQ(board.Variables().GetCalls(), call);
  }
  EXPECT_EQ(Set(item, 1).Status, StatusFailed);
  EXPECT_EQ(Get(item).Status, StatusFailed);
  EXPECT_EQ(board.Variables().Find(u"PchSetup", sim::kPchSetupGuid), nullptr);
}

TEST_F(StorageTest, SetWithoutStoreFlagTouchesNothing) {
  // 0x20 * 7 + 3 = 0xE3, so the default equals the stored byte and the last Get must report
  // StatusOkDefault.
  VariableItem item = Field(0x20, 1, 0xE3);  // the pattern's byte at 0x20
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(Set(item, 0x77, 0).Status, StatusOk);
  EXPECT_EQ(Set(item, 0x77, ApplyFlag).Status, StatusOk);
  EXPECT_EQ(FirmwareCalls(mark), 0u);
  // Had the refused 0x77 been cached, the Get below would answer it instead of reading the store.
  EXPECT_EQ(item.Cache, StoredItem::NotLoaded);
  const ItemRequest r = Get(item);
  EXPECT_EQ(r.Value, 0xE3u);
  EXPECT_EQ(r.Status, StatusOkDefault);
}

TEST_F(StorageTest, AllOnesOnAByteFieldIsStoredButNeverCached) {
  VariableItem item = Field(0x20, 1);
  EXPECT_EQ(Set(item, 0xFFFFFFFF).Status, StatusOk);
  EXPECT_EQ(Stored()[0x20], 0xFF);
  // Counted after the Set, which reads the variable itself. The next Get adds exactly one read and
  // answers the zero-extended byte 0xFF, not the 0xFFFFFFFF that was set.
  const uint64_t reads = board.Variables().GetCalls();
  const ItemRequest r = Get(item);
  EXPECT_EQ(r.Value, 0xFFu);
  EXPECT_EQ(board.Variables().GetCalls(), reads + 1) << "read from the store again";
}

// Each Set has to patch the variable as it stands at that moment. Writing back contents read
// before the first Set would undo the 0xBEEF at 0x08.
TEST_F(StorageTest, SetsOnTwoFieldsOfOneVariableBothTakeEffect) {
  VariableItem low = Field(0x08, 2);
  VariableItem high = Field(0x30, 4);
  Set(low, 0xBEEF);
  Set(high, 0x01020304);
  std::vector<uint8_t> expected = Pattern(kVariableSize);
  expected[0x08] = 0xEF, expected[0x09] = 0xBE;
  expected[0x30] = 0x04, expected[0x31] = 0x03, expected[0x32] = 0x02, expected[0x33] = 0x01;
  EXPECT_EQ(Stored(), expected);
}

TEST_F(StorageTest, RatioVariableSetReportsLikeStoredItemSet) {
  RatioVariableItem item(Descriptor(), InVariable(PchSetupVariable, 0x20, 1));
  EXPECT_EQ(Set(item, 0x2A).Status, StatusOk);
  EXPECT_EQ(Stored()[0x20], 0x2A);
  // Two failures cover both attempts of one Set. The Get afterwards still answers 0x2A, so 0x2B
  // reached neither the store nor the cache.
  board.Variables().FailSet(EFI_DEVICE_ERROR, 2);
  EXPECT_EQ(Set(item, 0x2B).Status, StatusFailed);
  EXPECT_EQ(Get(item).Value, 0x2Au);
}

struct VariableName {
  const VariableRef* Ref;
  const char* Name;
  const char* Guid;
};

// The first four share one vendor GUID and differ only by name, so both parts of each reference
// are compared.
TEST_F(StorageTest, TheEightSetupVariablesByNameAndVendor) {
  const VariableName names[] = {
      {&SetupVariable, "Setup", "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"},
      {&SetupLedDataVariable, "SetupLedData", "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"},
      {&VortaVariable, "Vorta", "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"},
      {&ExtFanCardVariable, "EXTFanCard", "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"},
      {&CpuSetupVariable, "CpuSetup", "b08f97ff-e6e8-4193-a997-5e9e9b0adb32"},
      {&PchSetupVariable, "PchSetup", "4570b7f1-ade8-4943-8dc3-406472842384"},
      {&SaSetupVariable, "SaSetup", "72c5e28c-7783-43a1-8767-fad73fccafa4"},
      {&OcSettingsVariable, "VARSTORE_VXTQ_SETTINGS_NAME", "a3a3b874-7636-4182-ba1e-f52c584494e3"},
  };
  // The fixture's bare board holds only PchSetup; the other variables come from here.
  sim::ConfigureDefaultBoard(board);
  for (const VariableName& n : names) {
    EXPECT_EQ(sim::NameText(n.Ref->Name), n.Name);
    EXPECT_EQ(sim::GuidText(*n.Ref->Guid), n.Guid) << n.Name;
    VariableItem item(Descriptor(), InVariable(*n.Ref, 0, 1));
    EXPECT_NE(Get(item).Status, StatusFailed) << n.Name << " is found on the board";
  }
}

// CMOS: the bits of one byte, in the bank its index names.
struct CmosCase {
  uint8_t Index;
  uint8_t Mask;
  uint8_t Shift;
  uint8_t Before;
  uint32_t GetValue;
  uint32_t SetValue;
  uint8_t After;
};

class CmosItemTest : public StorageTest, public ::testing::WithParamInterface<CmosCase> {};

// The value is the byte shifted right by Shift and then masked. Over 0xA5 with mask 1 and shift 4,
// Get answers 0, and setting 1 turns on bit 4 and leaves 0xB5. Mask 3 with shift 6 covers the top
// two bits, so 3 over 0x3F gives 0xFF.
TEST_P(CmosItemTest, GetAndSetReachOnlyTheMaskedBits) {
  const CmosCase& c = GetParam();
  board.Cmos().SetByte(c.Index, c.Before);
  // A different byte at the twin index, such as 0xDB for 0x5B, shows an access that went to the
  // wrong bank.
  board.Cmos().SetByte(c.Index ^ 0x80, 0x3C);  // the same offset in the other bank
  CmosItem item(Descriptor(), InCmos(c.Index, c.Mask, c.Shift));
  // Indexes from 0x80 up go through ports 0x72 and 0x73. The index is written whole: 0x90 is sent
  // as 0x90, not as 0x10.
  const uint16_t indexPort = c.Index < 0x80 ? 0x70 : 0x72;
  const uint16_t dataPort = indexPort + 1;

  size_t mark = board.Trace().Mark();
  EXPECT_EQ(Get(item).Value, c.GetValue);
  EXPECT_EQ(board.Trace().Since(mark),
            (std::vector<sim::Access>{sim::PortOut(indexPort, c.Index), sim::PortIn(dataPort, c.Before)}));

  // Set reads the byte again although the Get has just done so, because the bits outside the mask
  // must be written back as they are. The index written for the read also serves the write.
  mark = board.Trace().Mark();
  EXPECT_EQ(Set(item, c.SetValue).Status, StatusOk);
  EXPECT_EQ(board.Trace().Since(mark),
            (std::vector<sim::Access>{sim::PortOut(indexPort, c.Index), sim::PortIn(dataPort, c.Before),
                                      sim::PortOut(dataPort, c.After)}));
  EXPECT_EQ(board.Cmos().Byte(c.Index), c.After);
  EXPECT_EQ(board.Cmos().Byte(c.Index ^ 0x80), 0x3C);
  // The cache holds the value before masking: after setting 2 under mask 1 the stored bit is 0,
  // yet Get answers 2.
  EXPECT_EQ(Get(item).Value, c.SetValue) << "answered from the cache";
}

// The int casts matter: a uint8_t would be streamed as a character and not as a number.
void PrintTo(const CmosCase& c, std::ostream* os) {
  *os << std::hex << "index 0x" << int(c.Index) << " over 0x" << int(c.Before) << " set 0x" << c.SetValue;
}

INSTANTIATE_TEST_SUITE_P(Bytes, CmosItemTest,
                         ::testing::Values(CmosCase{0x5B, 0x01, 4, 0xA5, 0, 1, 0xB5},
                                           CmosCase{0x5B, 0x01, 4, 0xFF, 1, 2, 0xEF},  // 2 & 1 = 0 clears the bit
                                           CmosCase{0x5D, 0x01, 0, 0x40, 0, 1, 0x41},
                                           CmosCase{0x48, 0xFF, 0, 0x2C, 0x2C, 0x1A5, 0xA5},
                                           CmosCase{0x90, 0xFF, 0, 0x07, 0x07, 0x5A, 0x5A},  // upper bank
                                           CmosCase{0xDB, 0x03, 6, 0x3F, 0, 3, 0xFF}),
                         test::PrintedName());

// Through a loaded driver: "P State Control" of the general group.
TEST_F(DriverTest, FailedStoreOfAGeneralItemIsReportedAndNotCached) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // A pointer into the running driver, so the Get and Set below are DriverTest's own; the helpers
  // above take a reference.
  BoardItem* pstate = Item(0x00070007);
  ASSERT_NE(pstate, nullptr);
  // Exactly enough for the first Set's two attempts, so the later Set finds the firmware working
  // again.
  board.Variables().FailSet(EFI_DEVICE_ERROR, 2);
  EXPECT_EQ(Set(pstate, 0).Status, StatusFailed);
  const ItemRequest r = Get(pstate);
  // The failed 0 was not cached: Get still answers 1, the item's default.
  EXPECT_EQ(r.Status, StatusOkDefault);
  EXPECT_EQ(r.Value, 1u);
  EXPECT_EQ(Set(pstate, 0).Status, StatusOk);
  EXPECT_EQ(board.Variables().Find(u"Setup", sim::kSetupVariableGuid)->Data[0x4F4], 0);
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u);
}

}  // namespace
