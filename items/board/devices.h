// The device group's classes: the charger switch (remembered in memory, and
// bit 0 of CMOS byte 0x60 for the values 0 and 3), USB battery charging (kept
// by the "ASMUSB31BC" item, applied to the USB controller) and the embedded
// controller's watchdog (written only).
#pragma once

#include <stdint.h>

#include "core/item.h"

// The low byte of the value last given to the charger's Set; zero at load.
extern uint8_t gChargerMode;

inline constexpr uint8_t ChargerModeOff = 0;
inline constexpr uint8_t ChargerModeOn = 3;
inline constexpr uint8_t CmosChargerIndex = 0x60;
inline constexpr uint8_t CmosChargerOn = 0x01;

// The watchdog code the controller takes for a setting: v / 4 rounded up.
constexpr uint8_t EcWatchdogCode(uint8_t setting) { return static_cast<uint8_t>((setting + 3u) / 4u); }

class ChargerItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};

class UsbBatteryChargingItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Get(ItemRequest& request) override;
  void Set(ItemRequest& request) override;
};

class EcWatchdogItem : public BoardItem {
 public:
  using BoardItem::BoardItem;
  void Set(ItemRequest& request) override;  // Get is unsupported
};
