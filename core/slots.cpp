#include "core/slots.h"

constinit BoardItem* gItemSlots[ItemSlotCount] = {};
