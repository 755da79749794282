// The catalogue's compile-time side: the class names that host tools list,
// and the argument records that rows share in a group's stored form.
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/storage.h"

namespace outer::inner {
struct Spelled {};
template <int N, class T>
struct Shaped {};
}  // namespace outer::inner

namespace {

struct Hidden {};

// The catalogue table's class names come from the compiler's own spelling,
// which g++ and clang++ write differently.
TEST(ItemClassName, IsTheClassWithoutItsNamespaces) {
  EXPECT_STREQ(ClassNameOf<Hidden>.Text, "Hidden");
  EXPECT_STREQ(ClassNameOf<outer::inner::Spelled>.Text, "Spelled");
  using Shaped = outer::inner::Shaped<3, outer::inner::Spelled>;
  EXPECT_STREQ(ClassNameOf<Shaped>.Text, "Shaped<3, outer::inner::Spelled>");
  EXPECT_STREQ(ClassOf<VariableItem>.Name, "VariableItem");
}

constexpr VariableRef kVariableA = {nullptr, nullptr};
constexpr VariableRef kVariableB = {nullptr, nullptr};
constexpr int kExtraA = 0;
constexpr int kExtraB = 0;

constexpr ItemArgs kArgs = {.Variable = &kVariableA, .Offset = 1, .Size = 1, .CmosIndex = 1, .CmosMask = 1,
                            .CmosShift = 1, .Value = 1, .Extra = &kExtraA};

// kArgs with field `field` changed, each field of ItemArgs in turn.
constexpr ItemArgs Changed(int field) {
  ItemArgs args = kArgs;
  switch (field) {
    case 0: args.Variable = &kVariableB; break;
    case 1: args.Offset = 2; break;
    case 2: args.Size = 2; break;
    case 3: args.CmosIndex = 2; break;
    case 4: args.CmosMask = 2; break;
    case 5: args.CmosShift = 2; break;
    case 6: args.Value = 2; break;
    default: args.Extra = &kExtraB; break;
  }
  return args;
}

constexpr const char* kFieldNames[] = {"Variable", "Offset", "Size", "CmosIndex", "CmosMask", "CmosShift", "Value",
                                       "Extra"};
constexpr const ItemClass* kConstant = &ClassOf<ConstantItem>;

// Rows 0 and 1 alike; row 2 + n differs from row 0 in field n alone.
constexpr ItemRow kRows[] = {
    {.Id = 1, .Class = kConstant, .Args = kArgs},       {.Id = 2, .Class = kConstant, .Args = kArgs},
    {.Id = 3, .Class = kConstant, .Args = Changed(0)},  {.Id = 4, .Class = kConstant, .Args = Changed(1)},
    {.Id = 5, .Class = kConstant, .Args = Changed(2)},  {.Id = 6, .Class = kConstant, .Args = Changed(3)},
    {.Id = 7, .Class = kConstant, .Args = Changed(4)},  {.Id = 8, .Class = kConstant, .Args = Changed(5)},
    {.Id = 9, .Class = kConstant, .Args = Changed(6)},  {.Id = 10, .Class = kConstant, .Args = Changed(7)},
};
static_assert(CountOf(kRows) == 2 + CountOf(kFieldNames));

// A row whose record differs in any one field keeps a record of its own:
// sharing it would hand the row another row's arguments.
TEST(StoredArgs, ARowDifferingInAnyFieldKeepsItsOwnRecord) {
  const StoredItemGroup& group = StoredGroupOf<kRows, 0>;
  for (size_t n = 0; n < CountOf(kFieldNames); ++n) {
    const ItemArgs& stored = group.Args[group.Rows[2 + n].Args];
    EXPECT_NE(group.Rows[2 + n].Args, group.Rows[0].Args) << kFieldNames[n];
    EXPECT_TRUE(stored == Changed(static_cast<int>(n))) << kFieldNames[n];
  }
}

TEST(StoredArgs, AlikeRowsShareOneRecordAndOneClass) {
  if (!catalogue_detail::ShareRecords) GTEST_SKIP() << "this build keeps one record for each row";
  const StoredItemGroup& group = StoredGroupOf<kRows, 0>;
  EXPECT_EQ(group.Rows[1].Args, group.Rows[0].Args);
  for (size_t i = 0; i < CountOf(kRows); ++i) EXPECT_EQ(group.Rows[i].Class, 0) << i;
}

}  // namespace
