// ItemArena: the static region every item object is built in. Objects are
// handed out back to back and never freed.
#pragma once

#include <stdint.h>

inline constexpr uint64_t ArenaCapacity = 0x400000;

extern uint8_t ItemArena[ArenaCapacity];
extern uint64_t gArenaUsed;

// The counter is advanced before the capacity test and stays advanced, so
// once one object has not fitted no later object is built either.
void* ArenaReserve(uint64_t size);
