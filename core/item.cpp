// Operations of the item base classes and the simple classes.
#include "core/item.h"

#include "core/item_args.h"

BoardItem::BoardItem(const ItemDescriptor& descriptor) : Descriptor(descriptor) {}

void BoardItem::GetDescriptor(ItemDescriptor& out) const { out = Descriptor; }
void BoardItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void BoardItem::Set(ItemRequest& request) { UnsupportedGetSet(request); }

// Back-ends override both; a StoredItem without one has nothing to store in.
bool StoredItem::ReadStore(uint32_t&) { return false; }
bool StoredItem::WriteStore(uint32_t) { return false; }

void StoredItem::Get(ItemRequest& request) { StoredItemGet(*this, request); }
void StoredItem::Set(ItemRequest& request) { StoredItemSet(*this, request); }

void StoredItemGet(StoredItem& item, ItemRequest& request) {
  if (item.Cache == StoredItem::NotLoaded) {
    uint32_t value = 0;
    if (!item.ReadStore(value)) {
      request.Status = StatusFailed;
      request.Value = 0;
      return;
    }
    item.Cache = value;
  }
  request.Status = StatusOk;
  request.Value = item.Cache;
  if (item.Cache == item.Descriptor.Default) request.Status = StatusOkDefault;
}

// A value that was asked to be stored but never reached the store is a
// failure: the cache keeps what it had, so the item never reports a setting
// the platform does not hold.
void StoredItemSet(StoredItem& item, ItemRequest& request) {
  if (request.Flags & StoreFlag) {
    if (!item.WriteStore(request.Value)) {
      request.Status = StatusFailed;
      return;
    }
    item.Cache = request.Value;
  }
  request.Status = StatusOk;
}

void SetReportOk(StoredItem& item, ItemRequest& request) { StoredItemSet(item, request); }

void ConstantItem::Get(ItemRequest& request) {
  request.Value = Descriptor.Default;
  request.Status = StatusOk;
}

FixedValueItem::FixedValueItem(const ItemDescriptor& descriptor, const ItemArgs& args)
    : BoardItem(descriptor), FixedValue(args.Value) {}

void FixedValueItem::Get(ItemRequest& request) {
  request.Value = FixedValue;
  request.Status = StatusOk;
}

void NoOpItem::Get(ItemRequest& request) { NoOpGetSet(request); }
void NoOpItem::Set(ItemRequest& request) { NoOpGetSet(request); }
void FeatureMarkerItem::Get(ItemRequest& request) { AcceptGetSet(request); }
void StatusOnlyItem::Get(ItemRequest& request) { AcceptGetSet(request); }
void StatusOnlyItem::Set(ItemRequest& request) { AcceptGetSet(request); }
void ByteValueItem::Get(ItemRequest& request) { GetByteValue(ByteValue, request); }

void ByteValueItem::Set(ItemRequest& request) {
  ByteValue = static_cast<uint8_t>(request.Value);
  request.Status = StatusOk;
}
