// Catalogue rows and the init steps generated from them. Every group is one
// constexpr table of ItemRows in the order of its chain; ItemStep turns row I
// into the init step that builds that item and returns the step for row I+1.
// The image does not keep the ItemRows: at compile time each group's rows
// become a compact stored form (the descriptor and two byte indexes into the
// group's classes and argument records), and every step is a call of the one
// shared BuildStep with its row's place.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"
#include "core/item_args.h"
#include "core/slots.h"
#include "uefi/uefi.h"

// Class names are for host tools that list the catalogue (the driver has no
// RTTI); the firmware image, built for the PE target, leaves them out.
#if !defined(_WIN32)
#define TORVANE_CLASS_NAMES 1
#endif

struct ItemClass {
  uint32_t Size;
  BoardItem* (*Construct)(void* place, const ItemDescriptor& descriptor, const ItemArgs& args);
#if TORVANE_CLASS_NAMES
  const char* Name;
#endif
};

template <class T>
BoardItem* ConstructItem(void* place, const ItemDescriptor& descriptor, const ItemArgs& args) {
  if constexpr (requires { T(descriptor, args); })
    return new (ArenaPlacement{}, place) T(descriptor, args);
  else
    return new (ArenaPlacement{}, place) T(descriptor);
}

// A class's name without its namespaces, cut at compile time from the
// compiler's signature of CutClassName: "... [with T = Name]" from g++,
// "... [T = Name]" from clang++.
template <size_t N>
struct ClassNameText {
  char Text[N];
};

struct ClassNameSpan {
  size_t Begin;
  size_t End;
};

constexpr ClassNameSpan FindClassName(const char* signature, size_t length) {
  size_t begin = 0;
  for (size_t i = 0; i + 4 <= length; ++i)
    if (signature[i] == 'T' && signature[i + 1] == ' ' && signature[i + 2] == '=' && signature[i + 3] == ' ') {
      begin = i + 4;
      break;
    }
  size_t end = begin;
  for (int depth = 0; end < length; ++end) {
    const char c = signature[end];
    if (c == '<' || c == '(' || c == '{')
      ++depth;
    else if (c == '>' || c == ')' || c == '}')
      --depth;
    else if (depth == 0 && (c == ']' || c == ';'))
      break;
    else if (depth == 0 && c == ':' && signature[end + 1] == ':')
      begin = end + 2;
  }
  return {begin, end};
}

template <class T>
constexpr auto CutClassName() {
  constexpr ClassNameSpan span = FindClassName(__PRETTY_FUNCTION__, sizeof(__PRETTY_FUNCTION__) - 1);
  ClassNameText<span.End - span.Begin + 1> name{};
  for (size_t i = 0; i < span.End - span.Begin; ++i) name.Text[i] = __PRETTY_FUNCTION__[span.Begin + i];
  return name;
}

template <class T>
inline constexpr auto ClassNameOf = CutClassName<T>();

#if TORVANE_CLASS_NAMES
template <class T>
inline constexpr ItemClass ClassOf{sizeof(T), &ConstructItem<T>, ClassNameOf<T>.Text};
#else
template <class T>
inline constexpr ItemClass ClassOf{sizeof(T), &ConstructItem<T>};
#endif

// GCC's address sanitizer makes any comparison of addresses a run-time one,
// so in that build no compile-time check can tell rows apart by class.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ClassesCompareAtCompileTime = false;
#else
inline constexpr bool ClassesCompareAtCompileTime = true;
#endif

// One catalogue item: its descriptor fields in descriptor order, its class
// and the class's arguments.
struct ItemRow {
  ItemId Id;
  const char* Name = nullptr;
  const ItemClass* Class = nullptr;
  uint32_t Flags = 0;
  uint32_t Default = 0;
  int32_t Base = 0;
  uint32_t Step = 0;
  uint32_t Count = 0;
  const char* const* Options = nullptr;
  uint32_t Min = 0;
  uint32_t Max = 0;
  ItemArgs Args = {};
};

// An init step builds one item and returns the next step; Run is null after
// the last item of a chain.
struct InitStep {
  InitStep (*Run)();
};

// The stored form of one row: its descriptor as the object copies it, and
// where its class and its class's arguments are in its group's tables.
struct __attribute__((packed)) StoredItemRow {
  ItemDescriptor Descriptor;
  uint8_t Class;
  uint8_t Args;
};

struct StoredItemGroup {
  const StoredItemRow* Rows;
  const ItemClass* const* Classes;
  const ItemArgs* Args;  // each distinct argument record of the group once
  SlotIndex Base;
};

// Builds row `index` of a group: takes the object's bytes from ItemArena,
// constructs the object from the stored descriptor and stores it (or null
// when it did not fit) in its slot. Returns `next`.
InitStep BuildStep(const StoredItemGroup& group, size_t index, InitStep next);

namespace catalogue_detail {

template <class T, size_t N>
struct Table {
  T Items[N > 0 ? N : 1];
};

template <const auto& Rows>
inline constexpr size_t RowCount = sizeof(Rows) / sizeof(Rows[0]);

// Records are shared only where addresses compare at compile time; the
// address-sanitizer build keeps one for each row.
inline constexpr bool ShareRecords = ClassesCompareAtCompileTime;

// The type of the row field a member pointer names.
template <class Row, class T>
T FieldTypeOf(T Row::*);

// For one field of the rows (&ItemRow::Class or &ItemRow::Args): whether row
// i's value first appears at row i, the index among first appearances that
// row i's value has, how many distinct values there are, and the table of
// them in order of first appearance. Rows share a class when they name the
// same one, and an argument record when every field is alike.
template <const auto& Rows, auto Field>
constexpr bool FirstAt(size_t i) {
  if constexpr (ShareRecords)
    for (size_t j = 0; j < i; ++j)
      if (Rows[j].*Field == Rows[i].*Field) return false;
  return true;
}

template <const auto& Rows, auto Field>
constexpr size_t IndexAt(size_t i) {
  if constexpr (!ShareRecords) return i;
  size_t index = 0;
  for (size_t j = 0; j < RowCount<Rows>; ++j) {
    if (Rows[j].*Field == Rows[i].*Field) return index;
    if (FirstAt<Rows, Field>(j)) ++index;
  }
  return index;
}

template <const auto& Rows, auto Field>
constexpr size_t DistinctCount() {
  size_t n = 0;
  for (size_t i = 0; i < RowCount<Rows>; ++i) n += FirstAt<Rows, Field>(i);
  return n;
}

template <const auto& Rows, auto Field>
constexpr auto MakeDistinct() {
  Table<decltype(FieldTypeOf(Field)), DistinctCount<Rows, Field>()> values{};
  for (size_t i = 0, n = 0; i < RowCount<Rows>; ++i)
    if (FirstAt<Rows, Field>(i)) values.Items[n++] = Rows[i].*Field;
  return values;
}

template <const auto& Rows>
constexpr auto MakeStoredRows() {
  static_assert(DistinctCount<Rows, &ItemRow::Class>() <= 0xFF && DistinctCount<Rows, &ItemRow::Args>() <= 0xFF,
                "a group's indexes are bytes");
  Table<StoredItemRow, RowCount<Rows>> stored{};
  for (size_t i = 0; i < RowCount<Rows>; ++i) {
    const ItemRow& row = Rows[i];
    stored.Items[i] = {{row.Id, row.Name, row.Flags, row.Default, row.Base, row.Step, row.Count, row.Options,
                        row.Min, row.Max},
                       static_cast<uint8_t>(IndexAt<Rows, &ItemRow::Class>(i)),
                       static_cast<uint8_t>(IndexAt<Rows, &ItemRow::Args>(i))};
  }
  return stored;
}

template <const auto& Rows>
inline constexpr auto StoredClasses = MakeDistinct<Rows, &ItemRow::Class>();
template <const auto& Rows>
inline constexpr auto StoredArgs = MakeDistinct<Rows, &ItemRow::Args>();
template <const auto& Rows>
inline constexpr auto StoredRows = MakeStoredRows<Rows>();

}  // namespace catalogue_detail

template <const auto& Rows, SlotIndex Base>
inline constexpr StoredItemGroup StoredGroupOf{catalogue_detail::StoredRows<Rows>.Items,
                                               catalogue_detail::StoredClasses<Rows>.Items,
                                               catalogue_detail::StoredArgs<Rows>.Items, Base};

template <const auto& Rows, SlotIndex Base, size_t I = 0>
InitStep ItemStep();

// The step after row I, or none after the last row.
template <const auto& Rows, SlotIndex Base, size_t I>
constexpr InitStep NextStep() {
  if constexpr (I + 1 < catalogue_detail::RowCount<Rows>)
    return {&ItemStep<Rows, Base, I + 1>};
  else
    return {nullptr};
}

// What every step does; a step with more to do at start-up is a
// specialization of ItemStep that calls this first.
template <const auto& Rows, SlotIndex Base, size_t I>
InitStep BuildRowStep() {
  return BuildStep(StoredGroupOf<Rows, Base>, I, NextStep<Rows, Base, I>());
}

template <const auto& Rows, SlotIndex Base, size_t I>
InitStep ItemStep() {
  return BuildRowStep<Rows, Base, I>();
}

// Where a group's rows live, for code that walks the whole catalogue. It
// points at the stored rows the steps build from, so naming a group in the
// chain table keeps no second copy of the catalogue in the image.
struct ItemGroup {
  const StoredItemGroup* Stored;
  uint16_t Count;
  SlotIndex Base;

  const ItemDescriptor& DescriptorAt(size_t i) const { return Stored->Rows[i].Descriptor; }
  const ItemClass& ClassAt(size_t i) const { return *Stored->Classes[Stored->Rows[i].Class]; }
  const ItemArgs& ArgsAt(size_t i) const { return Stored->Args[Stored->Rows[i].Args]; }
};

template <const auto& Rows, SlotIndex Base>
inline constexpr ItemGroup GroupOf{&StoredGroupOf<Rows, Base>, static_cast<uint16_t>(catalogue_detail::RowCount<Rows>),
                                   Base};

// The number of rows of a catalogue table or entries of an option list.
template <class T, size_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
  return N;
}
