// Linked into the driver image of fuzz builds only. Each input loads a fresh
// copy of the image and unloads it again, so libFuzzer must not keep the
// copy's coverage counters: they would point at unmapped memory once the
// copy is gone. The copy keeps its counters to itself instead, and the
// driver fuzz target adds them to libFuzzer's extra counters after each
// input, while the copy is still loaded.
#include <stdint.h>

namespace {
uint8_t* gCountersStart = nullptr;
uint8_t* gCountersStop = nullptr;
}  // namespace

extern "C" {

// Bound inside the image (hidden, and the image links -Bsymbolic), so
// libFuzzer never hears of this copy's counters or program-counter table.
__attribute__((visibility("hidden"))) void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
  gCountersStart = start;
  gCountersStop = stop;
}
__attribute__((visibility("hidden"))) void __sanitizer_cov_pcs_init(const uintptr_t*, const uintptr_t*) {}

__attribute__((visibility("default"))) void TorvaneImageCounters(uint8_t** start, uint8_t** stop) {
  *start = gCountersStart;
  *stop = gCountersStop;
}
}
