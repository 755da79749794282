// Boards described by a TOML file, applied over a board that is already set
// up (normally the default board), so a file names only what differs.
//
// Keys that name a register, address, index or offset are numbers, written in
// hex (0x3D) or decimal; values are TOML integers (hex keeps register values
// readable), or strings holding a number where TOML's 64-bit signed integers
// fall short (an MSR of 0xFFFFFFFFFFFFFFFF). Sections, each optional:
//
//   [cpu]            signature = CPUID leaf 1 EAX, brand = "..." (at most 48
//                    characters, padded with NULs)
//   [cpu.msr]        register = value
//   [hwm]            index = byte: the hardware-monitor window at port 0x0A00
//   [ec]             mode = "normal" | "absent" | "stuck" | "slow"; "slow"
//                    takes polls = N, the status reads each byte keeps the
//                    controller busy (and a read's result waits as long)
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
//   [memory]         physical address = a byte or wider integer (stored
//                    little-endian in the fewest of 1, 2, 4 or 8 bytes that
//                    hold it), an array of bytes, or a string of ASCII bytes;
//                    the address must be RAM or an MMIO device's registers,
//                    which take an integer as one write of that width and
//                    bytes one by one (set-up, not traced as the driver's)
//   [variables.NAME] guid = "8-4-4-4-12", attributes = N, size = N,
//                    bytes = { offset = byte, ... }: the whole variable, its
//                    other bytes zero; guid, attributes and size default to
//                    the board's variable of that name (a new variable needs
//                    a guid; its size defaults to just past the last byte).
//                    absent = true removes the board's variable instead.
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

// `source` names the description in messages.
void ApplyBoardDescription(Board& board, std::string_view text, const std::string& source);
void ApplyBoardFile(Board& board, const std::string& path);

}  // namespace sim
