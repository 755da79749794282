// Boards described by a TOML file, applied over a board that is already set
// up (normally the default board), so a file names only what differs.
//
// Keys that name a register, address, index or offset are numbers, written in
// hex (0x3D) or decimal; values are TOML integers (hex keeps register values
// readable), or strings holding a number where TOML's 64-bit signed integers
// fall short (an MSR of 0xFFFFFFFFFFFFFFFF). Every key reaches the device it
// names or is refused with the file's line: nothing is accepted and ignored.
// Sections, each optional, applied in this order whatever the file's:
//
//   [cpu]            signature = CPUID leaf 1 EAX, brand = "..." (at most 48
//                    characters, padded with NULs)
//   [cpu.msr]        register = value; not 0x150, the mailbox's register
//   [cpu.mailbox]    the overclocking mailbox (MSR 0x150) that graphics
//                    frequency and the ratios go through: busy_reads = N (reads
//                    that still show the run bit after a command), stuck = true
//                    (no command ever finishes), capabilities = { PARAM =
//                    word } and values = { PARAM = word } (what commands 0x01
//                    and 0x10 answer for the parameter)
//   [hwm]            index = byte: the hardware-monitor window at port 0x0A00
//   [ec]             mode = "normal" | "absent" | "stuck" | "slow" |
//                    "never_ready" | "early_result"; "slow" takes polls = N,
//                    the status reads each byte keeps the controller busy (and
//                    a read's result waits as long); "never_ready" takes bytes
//                    but never shows a result (OBF); "early_result" shows a
//                    read's result at once while keeping bit 2 (busy) set for
//                    polls = N more status reads (0 without polls); with
//                    "absent" the same file gives no byte of its pages or
//                    fan banks, which no controller would hold
//   [ec.page0] [ec.page1] [ec.page2]   address = byte, 0x00-0xFE (0xFF is
//                    the page select, not a byte of a page; page 0's
//                    0x44-0x5A belong to the fan banks)
//   [ec.fan.CODE]    address = byte, 0x44-0x5A of fan code CODE's bank: the
//                    bytes the driver reads there after writing CODE to 0x43
//                    (0x57-0x58 an extension fan's count, high byte first)
//   [cmos]           index = byte, 0x00-0xFF over both banks
//   [superio]        register = byte of the chip's own registers, 0x00-0x2F
//                    (0x07 is the selected logical device)
//   [superio.ldn.N]  register = byte, 0x30-0xFF of logical device N
//   [superio.hwm.N]  register = byte of hardware-monitor bank N (0x0-0xF);
//                    0x4E is the one bank select, whatever the bank
//   [acpi]           fault = "none" | "no_rsdp" | "short_rsdt" | "huge_rsdt" |
//                    "zero_entry" | "no_hpet_table": the tables written anew as
//                    a firmware leaves them (no RSDP below 1 MiB; an RSDT whose
//                    Length covers no entry, or far more than the table; an
//                    entry of 0 before the HPET's; no HPET table listed)
//   [hpet]           the block the HPET table names: period = femtoseconds
//                    per tick (the capabilities register's upper half),
//                    ticks_per_access = N (how far the counter moves per
//                    access while enabled), running = false (the counter never
//                    moves), or absent = true alone (no block at the address:
//                    reads float to all ones)
//   [usb]            the USB controller below root port 0:1D.2: bus = N (the
//                    port's secondary and subordinate bus; 0 assigns none),
//                    word = N (the controller's internal register 0xF3D0, whose
//                    bits hold battery charging), mode = "normal" | "stuck"
//                    (the mailbox never takes a phase) | "slow" (takes latency
//                    = N, the status reads a phase shows busy) |
//                    "never_answers" (runs commands, shows no result) |
//                    "absent" (no device below the port; takes no bus or
//                    word, which would set up a device that is not there)
//   [memory]         physical address = a byte or wider integer (stored
//                    little-endian in the fewest of 1, 2, 4 or 8 bytes that
//                    hold it), an array of bytes, or a string of ASCII bytes
//                    (an empty one, which writes nothing, is refused);
//                    the address must be RAM or an MMIO device's registers,
//                    which take an integer as one write of that width and
//                    bytes one by one (set-up, not traced as the driver's).
//                    Registers the driver only reads take the value too
//                    (0xF8000050, the host bridge's graphics control, bit 1
//                    set: the integrated graphics is disabled; 0xFED15998, the
//                    chipset's default graphics ratio). Refused: a PCI
//                    function that is not there, the USB controller's mailbox
//                    (0xE0-0xFF: [usb]) and HPET registers other than the
//                    configuration and main counter ([hpet])
//   [variables.NAME] guid = "8-4-4-4-12", attributes = N, size = N,
//                    bytes = { offset = byte, ... }: the whole variable, its
//                    other bytes zero; guid, attributes and size default to
//                    the board's variable of that name (a new variable needs
//                    a guid; its size defaults to just past the last byte).
//                    absent = true removes the board's variable instead,
//                    and takes no other key but guid.
//
// Only a regular file (or a link to one) is read: a directory, a FIFO or a
// device is refused as a missing file is. A file larger than 1 MiB (named
// with its own size), with a byte that is not ASCII, or with a key of more
// than 64 dotted parts, is refused before it is parsed; a string or key
// whose escape makes a character that is not ASCII ("\u00e9") after it. A
// refusal names the line of the key or value it is about, inside an inline
// table too.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/board.h"

namespace sim {

// A description that cannot be read or applied; the message starts with the
// source name and line ("board.toml:12: ...").
class BoardFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `source` names the description in messages. Any text is safe to hand in
// (the fuzz targets do): what cannot be used throws BoardFileError.
void ApplyBoardDescription(Board& board, std::string_view text, const std::string& source);
void ApplyBoardFile(Board& board, const std::string& path);

}  // namespace sim
