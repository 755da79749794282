// Names of parameterised test cases: what the case's PrintTo prints, in the
// characters a test name may hold. The same on every compiler and build, and
// free of addresses, so ctest names are short and stable.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace test {

// "item 0x03010011" -> "item_0x03010011", "bus 64, past the window" ->
// "bus_64_past_the_window". Anything that is not a letter or digit becomes
// one underscore between words.
inline std::string TestNameOf(const std::string& printed) {
  std::string name;
  bool gap = false;
  for (char c : printed) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The fourth argument of INSTANTIATE_TEST_SUITE_P: the case named by its
// PrintTo.
struct PrintedName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return TestNameOf(::testing::PrintToString(info.param));
  }
};

}  // namespace test
