// Battery charging of the USB controller on the bus behind PCI Express root
// port 0:1D.2, set through a mailbox in the controller's configuration space,
// which the PCI Express configuration window reaches.
#pragma once

#include <stdint.h>

#include "hw/pcie.h"

// The root port's subordinate bus is the bus the controller sits on: the
// controller is the one device below the port.
inline constexpr uint32_t UsbRootPortDevice = 0x1D;
inline constexpr uint32_t UsbRootPortFunction = 2;
static_assert(PciConfigAddress(0, UsbRootPortDevice, UsbRootPortFunction, PciSubordinateBusRegister) == 0xF80EA01A);

// The mailbox, in the controller's configuration space (device 0, function 0).
inline constexpr uint64_t AsmediaMailboxControl = 0xE0;  // u8
inline constexpr uint8_t AsmediaMailboxResultReady = 0x01;  // a result word waits; written back set to take it
inline constexpr uint8_t AsmediaMailboxBusy = 0x02;         // the words written are not taken yet
inline constexpr uint8_t AsmediaMailboxStart = 0x02;        // written to hand over the two words
inline constexpr uint64_t AsmediaMailboxResult = 0xF0;      // u32 result word
inline constexpr uint64_t AsmediaMailboxResultHigh = 0xF4;  // u32, read after every result word, unused
inline constexpr uint64_t AsmediaMailboxWord0 = 0xF8;       // u32: command word, then data word
inline constexpr uint64_t AsmediaMailboxWord1 = 0xFC;       // u32: register word, then 0

inline constexpr uint32_t AsmediaCommandRead = 0x10440;
inline constexpr uint32_t AsmediaCommandWrite = 0x10423;
inline constexpr uint32_t AsmediaBatteryChargingRegister = 0xF3D0;
inline constexpr uint32_t AsmediaBatteryChargingBits = 0x3;  // set or cleared together

// Control-byte reads one mailbox wait may make. A configuration read costs
// about a microsecond, so a wait gives up after about 10 ms: far longer than
// the controller takes to move a word, short enough that a controller that
// never answers (or no device at all: the byte reads 0xFF, busy for ever)
// costs one apply 10 ms. A wait that runs out abandons the rest of the apply:
// nothing more is written to the controller.
inline constexpr uint32_t AsmediaMailboxPollLimit = 10000;

// The controller's configuration space, set at the start of each apply and
// meaningful only while it runs; null at load.
extern PhysicalPointer gAsmediaConfig;

// Maps the window, finds the controller's bus and sets or clears its
// battery-charging bits (enable 1 or 0). A null window or a bus outside 1 to
// 63 touches nothing. False when a mailbox wait ran out and the apply was
// abandoned.
bool ApplyUsbBatteryCharging(uint8_t enable);
// Read-modify-write of the battery-charging bits at gAsmediaConfig. Returns
// false when a wait ran out and the rest was abandoned.
bool AsmediaSetBatteryCharging(uint8_t enable);
// One two-phase transfer: command and register word, then the data word. The
// end of the second phase is not awaited: the next transfer waits for it.
// Returns false when a wait ran out; the phase it guarded is not written.
bool AsmediaWrite(uint32_t command, uint32_t reg, uint32_t data);
