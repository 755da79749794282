// What the host build of the driver image exports for tests and tools only:
// a read-only view of the item slots with their ItemIds and class names, and
// the arena counter. Driver code never uses it to find an item.
#pragma once

#include <stdint.h>

class BoardItem;

struct HostSlot {
  uint32_t Id;
  uint16_t Index;
  BoardItem* const* Slot;
  uint32_t ObjectSize;    // bytes the item's object takes in the arena
  const char* ClassName;  // the row's class, as its source spells it
  // The variable field the row names (null name: none), so a tool can tell
  // which bytes a call of the item may write.
  const char16_t* VariableName;
  uint32_t VariableOffset;
  uint32_t VariableSize;
};

struct HostExports {
  const HostSlot* Slots;  // every catalogue row built so far, in chain order
  uint32_t SlotCount;
  uint64_t* ArenaUsed;  // writable, so a test can start the chains on a nearly full arena
  uint64_t ArenaCapacity;
  const uint8_t* ArenaBase;
};

extern "C" const HostExports* TorvaneHostExports();
