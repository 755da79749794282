// Catalogue rows and the init steps generated from them. Every group is one
// constexpr table of ItemRows in the order of its chain; ItemStep turns row I
// into the init step that builds that item and returns the step for row I+1.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/item.h"
#include "core/item_args.h"
#include "core/slots.h"
#include "uefi/uefi.h"

struct ItemClass {
  uint32_t Size;
  BoardItem* (*Construct)(void* place, const ItemDescriptor& descriptor, const ItemArgs& args);
  const char* Name;  // for host tools that list the catalogue; the driver has no RTTI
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

template <class T>
inline constexpr ItemClass ClassOf{sizeof(T), &ConstructItem<T>, ClassNameOf<T>.Text};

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

// Fills the descriptor, takes the object's bytes from ItemArena, constructs
// the object and stores it (or null when it did not fit) in its slot.
void BuildItem(const ItemRow& row, SlotIndex slot);

template <const auto& Rows, SlotIndex Base, size_t I = 0>
InitStep ItemStep() {
  constexpr size_t count = sizeof(Rows) / sizeof(Rows[0]);
  BuildItem(Rows[I], static_cast<SlotIndex>(Base + I));
  if constexpr (I + 1 < count)
    return {&ItemStep<Rows, Base, I + 1>};
  else
    return {nullptr};
}

// Where a group's rows live, for code that walks the whole catalogue.
struct ItemGroup {
  const ItemRow* Rows;
  uint16_t Count;
  SlotIndex Base;
};

template <const auto& Rows, SlotIndex Base>
inline constexpr ItemGroup GroupOf{Rows, static_cast<uint16_t>(sizeof(Rows) / sizeof(Rows[0])), Base};

// The number of rows of a catalogue table or entries of an option list.
template <class T, size_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
  return N;
}
