// The driver's copy and fill, which the firmware image also uses for the
// compiler's memcpy/memmove/memset: every length around the eight-byte steps,
// and copies whose ranges overlap either way, against the C library's memmove.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mem.h"

namespace {

constexpr size_t kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 48, 63, 64, 65};
// Destination minus source inside one buffer; 100 does not overlap any length here.
constexpr long kShifts[] = {-100, -17, -9, -8, -7, -1, 0, 1, 7, 8, 9, 17, 100};

std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> buffer(300);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
  return buffer;
}

TEST(MemCopy, MatchesMemmoveForEveryLengthAndOverlap) {
  for (const size_t length : kLengths)
    for (const long shift : kShifts) {
      SCOPED_TRACE(testing::Message() << "length " << length << " shift " << shift);
      const size_t source = 120;
      const size_t destination = static_cast<size_t>(static_cast<long>(source) + shift);
      std::vector<uint8_t> expected = Pattern();
      std::memmove(expected.data() + destination, expected.data() + source, length);
      std::vector<uint8_t> actual = Pattern();
      MemCopy(actual.data() + destination, actual.data() + source, length);
      EXPECT_EQ(actual, expected);
    }
}

TEST(MemFill, FillsExactlyItsRange) {
  for (const size_t length : kLengths)
    for (const size_t start : {0, 1, 5, 8}) {
      SCOPED_TRACE(testing::Message() << "length " << length << " start " << start);
      std::vector<uint8_t> expected = Pattern();
      std::memset(expected.data() + start, 0xA5, length);
      std::vector<uint8_t> actual = Pattern();
      MemFill(actual.data() + start, 0xA5, length);
      EXPECT_EQ(actual, expected);
    }
}

}  // namespace
