// The item classes that need no hardware, and the cache rules of StoredItem,
// on objects built directly from the driver library.
#include <gtest/gtest.h>

#include <optional>

#include "core/catalogue.h"
#include "core/item.h"

namespace {

// Checks what item classes put into a request on Get and Set, using objects built without a board.
// The simple classes are constructed by Make in a buffer the test owns and called through
// BoardItem. StoredItem is tested through FakeStored, whose overrides stand for the platform's
// store and count how often they are called, so a test can tell an answer from the cache from one
// read anew. All items share this descriptor, in which only the default value varies; StoredItem
// compares against it to choose between StatusOk and StatusOkDefault.
constexpr ItemDescriptor TestDescriptor(uint32_t defaultValue = 0) {
  return {0x00060001, "Test item", 0x40000000, defaultValue, 0, 1, 2, nullptr, 0, 0};
}

// Zeroes the whole request, Status included, so a status seen after a call was put there by that
// call or is still 0.
ItemRequest Cleared(uint32_t value = 0, uint32_t flags = 0) {
  ItemRequest r = {};
  r.Value = value;
  r.Flags = flags;
  return r;
}

struct StatusCase {
  const char* Class;
  BoardItem* (*Make)(void* place);
  uint32_t GetStatus;  // what Get leaves in a cleared request
  uint32_t SetStatus;
};

// Builds a T in the caller's buffer, which must be large and aligned enough and outlive the item.
// The default 7 and the argument 0x40 differ on purpose, so a test can tell which of them a class
// answers with.
template <class T>
BoardItem* Make(void* place) {
  ItemArgs args;
  args.Value = 0x40;
  return ClassOf<T>.Construct(place, TestDescriptor(7), args);
}

class SimpleClasses : public ::testing::TestWithParam<StatusCase> {};

// Get and Set run on the same object with separate requests. Set gets StoreFlag, so a class that
// refuses it does so even when storing is asked for.
TEST_P(SimpleClasses, ReportTheirStatusWords) {
  alignas(16) unsigned char place[256];
  BoardItem* item = GetParam().Make(place);
  ItemRequest get = Cleared(0x1234);
  item->Get(get);
  EXPECT_EQ(get.Status, GetParam().GetStatus);
  ItemRequest set = Cleared(0x1234, StoreFlag);
  item->Set(set);
  EXPECT_EQ(set.Status, GetParam().SetStatus);
  EXPECT_EQ(set.Value, 0x1234u) << "Set never writes the value back";
}

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.Class; }

INSTANTIATE_TEST_SUITE_P(Classes, SimpleClasses,
                         ::testing::Values(StatusCase{"BoardItem", Make<BoardItem>, StatusUnsupported, StatusUnsupported},
                                           StatusCase{"ConstantItem", Make<ConstantItem>, StatusOk, StatusUnsupported},
                                           StatusCase{"FixedValueItem", Make<FixedValueItem>, StatusOk,
                                                      StatusUnsupported},
                                           // A no-op leaves a cleared request's status at 0.
                                           StatusCase{"NoOpItem", Make<NoOpItem>, StatusFailed, StatusFailed},
                                           StatusCase{"FeatureMarkerItem", Make<FeatureMarkerItem>, StatusOk,
                                                      StatusUnsupported},
                                           StatusCase{"StatusOnlyItem", Make<StatusOnlyItem>, StatusOk, StatusOk},
                                           StatusCase{"ByteValueItem", Make<ByteValueItem>, StatusOk, StatusOk}),
                         [](const auto& info) { return std::string(info.param.Class); });

// ConstantItem answers the descriptor's default, 7, FixedValueItem the constructor argument, 0x40,
// and NoOpItem leaves the caller's 0x99 alone. Each object is built over the one before in the
// same buffer, so an earlier pointer must not be used again.
TEST(SimpleClassValues, GetAnswersTheClassValue) {
  alignas(16) unsigned char place[256];
  ItemRequest r = Cleared();
  Make<ConstantItem>(place)->Get(r);
  EXPECT_EQ(r.Value, 7u);
  EXPECT_EQ(r.Status, StatusOk) << "a constant equal to its default is still 1, never 0x21";
  r = Cleared();
  Make<FixedValueItem>(place)->Get(r);
  EXPECT_EQ(r.Value, 0x40u);
  r = Cleared(0x99);
  Make<NoOpItem>(place)->Get(r);
  EXPECT_EQ(r.Value, 0x99u);
}

// The caller must set Status before the call, since a no-op item gives no sign of having run.
TEST(SimpleClassValues, NoOpLeavesWhateverStatusTheCallerPutThere) {
  alignas(16) unsigned char place[256];
  BoardItem* item = Make<NoOpItem>(place);
  ItemRequest r = Cleared();
  r.Status = 0x5A;
  item->Get(r);
  EXPECT_EQ(r.Status, 0x5Au);
  item->Set(r);
  EXPECT_EQ(r.Status, 0x5Au);
}

// The byte starts at 0, not at the constructor's 0x40. Set stores it without StoreFlag, unlike
// StoredItem, and 0x2A5 is cut to 0xA5.
TEST(SimpleClassValues, ByteValueKeepsTheLowByteWhateverTheFlags) {
  alignas(16) unsigned char place[256];
  BoardItem* item = Make<ByteValueItem>(place);
  ItemRequest r = Cleared();
  item->Get(r);
  EXPECT_EQ(r.Value, 0u);
  r = Cleared(0x2A5, 0);
  item->Set(r);
  r = Cleared();
  item->Get(r);
  EXPECT_EQ(r.Value, 0xA5u);
}

TEST(SimpleClassValues, GetDescriptorCopiesTheObjectsOwnDescriptor) {
  alignas(16) unsigned char place[256];
  BoardItem* item = Make<ConstantItem>(place);
  // The bit is added to the object's copy after construction, so 0x40000000 becomes 0x44000000 in
  // the result only if GetDescriptor reads that copy.
  item->Descriptor.Flags |= 0x04000000;  // a constructor may change its copy
  ItemDescriptor out = {};
  item->GetDescriptor(out);
  EXPECT_EQ(out.Id, 0x00060001u);
  EXPECT_STREQ(out.Name, "Test item");
  EXPECT_EQ(out.Flags, 0x44000000u);
  EXPECT_EQ(out.Default, 7u);
  EXPECT_EQ(out.Count, 2u);
}

// A StoredItem whose store the test controls.
class FakeStored : public StoredItem {
 public:
  explicit FakeStored(uint32_t defaultValue) : StoredItem(TestDescriptor(defaultValue)) {}
  // Counts the call before it can fail, so reads also includes attempts on an empty store.
  bool ReadStore(uint32_t& value) override {
    ++reads;
    if (!store) return false;
    value = *store;
    return true;
  }
  // A refused write is counted but leaves the store as it was. An accepted one keeps the low byte
  // only, which makes the store narrower than the 32-bit cache.
  bool WriteStore(uint32_t value) override {
    ++writes;
    if (!writable) return false;
    store = value & 0xFF;  // a one-byte field
    return true;
  }
  // Empty means the platform has no value, which makes ReadStore fail.
  std::optional<uint32_t> store;
  bool writable = true;
  int reads = 0, writes = 0;
};

// The stored 1 equals the default 1, hence StatusOkDefault. Changing the store to 5 behind the
// item's back goes unnoticed, because a loaded cache is not checked against the store.
TEST(StoredItemCache, FirstGetLoadsLaterGetsAnswerFromCache) {
  FakeStored item(1);
  item.store = 1;
  ItemRequest r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Status, StatusOkDefault);
  EXPECT_EQ(r.Value, 1u);
  item.store = 5;
  r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Status, StatusOkDefault) << "answered from the cache";
  EXPECT_EQ(item.reads, 1);
}

// A failed read overwrites the caller's 0x77 with 0 and is not cached, so the next Get reads again
// and finds 3, which differs from the default 0 and gives StatusOk.
TEST(StoredItemCache, StoreWithoutValueFailsAndIsAskedAgain) {
  FakeStored item(0);
  ItemRequest r = Cleared(0x77);
  item.Get(r);
  EXPECT_EQ(r.Status, StatusFailed);
  EXPECT_EQ(r.Value, 0u);
  item.store = 3;
  r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(r.Value, 3u);
  EXPECT_EQ(item.reads, 2);
}

// StatusOk does not prove that anything was stored: without StoreFlag neither the store nor the
// cache is touched.
TEST(StoredItemCache, SetWithoutStoreFlagChangesNothing) {
  FakeStored item(0);
  item.store = 4;
  ItemRequest r = Cleared(9, 0);
  item.Set(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(item.writes, 0);
  EXPECT_EQ(item.Cache, StoredItem::NotLoaded);
}

// Set caches the value it was asked to write, not what the store kept, so Get answers 0x1FF while
// the store holds 0xFF.
TEST(StoredItemCache, WideValueStaysWholeInCacheWhileTheStoreKeepsItsWidth) {
  FakeStored item(0);
  ItemRequest r = Cleared(0x1FF, StoreFlag);
  item.Set(r);
  EXPECT_EQ(r.Status, StatusOk);
  EXPECT_EQ(*item.store, 0xFFu);
  r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Value, 0x1FFu);
}

// Setting all ones leaves the cache marked NotLoaded although the write succeeds, so the value
// read back is the store's single byte.
TEST(StoredItemCache, AllOnesIsNeverCached) {
  FakeStored item(0);
  ItemRequest r = Cleared(0xFFFFFFFF, StoreFlag);
  item.Set(r);
  EXPECT_EQ(item.Cache, StoredItem::NotLoaded);
  r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Value, 0xFFu) << "the next Get reads the store";
  EXPECT_EQ(item.reads, 1);
}

// A value asked to be stored that never reached the store is a failure, and
// the item keeps answering what the platform holds.
TEST(StoredItemCache, FailedStoreReportsFailureAndKeepsTheCache) {
  FakeStored item(0);
  item.store = 2;
  ItemRequest r = Cleared();
  item.Get(r);
  // Refuses writes only after the first Get has cached 2, so the failed Set of 6 has a loaded
  // cache it could wrongly replace.
  item.writable = false;
  r = Cleared(6, StoreFlag);
  item.Set(r);
  EXPECT_EQ(r.Status, StatusFailed);
  r = Cleared();
  item.Get(r);
  EXPECT_EQ(r.Value, 2u);
  r = Cleared(6, StoreFlag);
  // Despite its name, SetReportOk passes a failed write on as StatusFailed.
  SetReportOk(item, r);
  EXPECT_EQ(r.Status, StatusFailed) << "SetReportOk has the same effect";
}

}  // namespace
