// The voltage-regulator settings. The driver does not program the regulator:
// a Set writes code bytes into the embedded controller's page 0 and tells the
// controller which settings changed (VrmChangeNotify), and the controller's
// firmware applies them. A Get reads the code back where it names the option,
// else answers the value last set since load. The variable field each item
// names in its row is never read or written through these items.
#pragma once

#include <stdint.h>

#include "core/storage.h"

// 1 while "CPU VRM Switching Frequency" is set to manual; zero at load. While
// it is 1 a Set of "VRM Spread Spectrum" leaves the switching frequency alone.
extern uint8_t gVrmManualFrequency;

// The group's option-list and switch items.
class VrmOptionItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;

  uint32_t LastValue = 0;  // the whole Value of the last Set
};

// The two fixed switching frequencies, exchanged as an index into the
// frequency codes; the Get touches no hardware.
class VrmFixedFrequencyItem : public VariableItem {
 public:
  using VariableItem::VariableItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;

  uint32_t LastValue = 0;
};

// Sends the command VrmChangeNotify with its two mask bytes. A byte the
// controller did not take ends the notice: the bytes after it would reach the
// controller as part of whatever it took instead. False then.
bool SendVrmChangeNotify(uint8_t first, uint8_t second);
