// The item model: identifier, descriptor and request records, the item base
// classes and the simple classes whose behaviour needs no hardware.
#pragma once

#include <stddef.h>
#include <stdint.h>

using ItemId = uint32_t;

struct ItemArgs;

struct __attribute__((packed)) ItemDescriptor {
  ItemId Id;
  const char* Name;
  uint32_t Flags;
  uint32_t Default;
  int32_t Base;
  uint32_t Step;
  uint32_t Count;
  const char* const* Options;
  uint32_t Min;
  uint32_t Max;
};
static_assert(sizeof(ItemDescriptor) == 48);
static_assert(offsetof(ItemDescriptor, Name) == 4);
static_assert(offsetof(ItemDescriptor, Flags) == 12);
static_assert(offsetof(ItemDescriptor, Default) == 16);
static_assert(offsetof(ItemDescriptor, Options) == 32);
static_assert(offsetof(ItemDescriptor, Min) == 40);
static_assert(offsetof(ItemDescriptor, Max) == 44);

// Descriptor Flags bits, named by position: the consumers of the catalogue
// give them their meaning, and no operation of the driver tests one. The
// catalogue sets bit 29 or bit 30 on most items; two items set bit 26 in
// their own copy at start-up, one also bit 30.
inline constexpr uint32_t ItemFlagBit26 = 0x04000000;
inline constexpr uint32_t ItemFlagBit29 = 0x20000000;
inline constexpr uint32_t ItemFlagBit30 = 0x40000000;

enum ItemStatus : uint32_t {
  StatusFailed = 0,
  StatusOk = 1,
  StatusUnsupported = 2,
  StatusOkDefault = 0x21,
};

inline constexpr uint32_t StoreFlag = 1u << 0;
inline constexpr uint32_t ApplyFlag = 1u << 1;

struct __attribute__((packed)) ItemRequest {
  uint32_t Status;
  uint32_t Value;
  uint32_t Flags;
  uint32_t BlockSize;
  void* Block;
};
static_assert(sizeof(ItemRequest) == 24);
static_assert(offsetof(ItemRequest, Block) == 16);

// Placement into ItemArena; the driver has no other allocation.
struct ArenaPlacement {};
inline void* operator new(size_t, ArenaPlacement, void* place) noexcept { return place; }

// The shared Get/Set operations, told once and used by many classes.
inline void UnsupportedGetSet(ItemRequest& request) { request.Status = StatusUnsupported; }
inline void AcceptGetSet(ItemRequest& request) { request.Status = StatusOk; }
inline void NoOpGetSet(ItemRequest&) {}
inline void GetByteValue(uint8_t byte, ItemRequest& request) {
  request.Value = byte;
  request.Status = StatusOk;
}
// The answer of a Get that reads hardware: the value when the hardware gave
// it; when an answer never came, StatusFailed with Value 0, the answer that
// carries no value (a time-out's byte is no reading).
inline void ReportReading(ItemRequest& request, uint32_t value, bool answered) {
  request.Value = answered ? value : 0;
  request.Status = answered ? StatusOk : StatusFailed;
}
// The status of a Set that programs hardware: failed when the hardware did
// not take or did not confirm it.
inline void ReportTaken(ItemRequest& request, bool taken) { request.Status = taken ? StatusOk : StatusFailed; }

class BoardItem {
 public:
  explicit BoardItem(const ItemDescriptor& descriptor);
  virtual void GetDescriptor(ItemDescriptor& out) const;
  virtual void Get(ItemRequest& request);
  virtual void Set(ItemRequest& request);

  ItemId Id() const { return Descriptor.Id; }

  ItemDescriptor Descriptor;
};

// A cached value in front of a backing store; the store comes from a back-end.
class StoredItem : public BoardItem {
 public:
  static constexpr uint32_t NotLoaded = 0xFFFFFFFFu;

  explicit StoredItem(const ItemDescriptor& descriptor) : BoardItem(descriptor) {}
  void Get(ItemRequest& request) override;  // StoredItemGet
  void Set(ItemRequest& request) override;  // StoredItemSet
  virtual bool ReadStore(uint32_t& value);
  // Returns whether the value reached the store.
  virtual bool WriteStore(uint32_t value);

  uint32_t Cache = NotLoaded;
};

void StoredItemGet(StoredItem& item, ItemRequest& request);
void StoredItemSet(StoredItem& item, ItemRequest& request);
void SetReportOk(StoredItem& item, ItemRequest& request);

class ConstantItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
};

class FixedValueItem : public BoardItem {
 public:
  FixedValueItem(const ItemDescriptor& descriptor, const ItemArgs& args);
  void Get(ItemRequest& request) override;

  uint32_t FixedValue;
};

// Every class defines its operations out of line, so its table of virtual
// operations lives in the driver alone (the driver is built without RTTI).
class NoOpItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // NoOpGetSet
  void Set(ItemRequest& request) override;  // NoOpGetSet
};

class FeatureMarkerItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // AcceptGetSet
};

class StatusOnlyItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // AcceptGetSet
  void Set(ItemRequest& request) override;  // AcceptGetSet
};

class ByteValueItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;  // GetByteValue
  void Set(ItemRequest& request) override;

  uint8_t ByteValue = 0;
};
