// Test main: a driver call of a firmware service it must not use fails the
// running test.
#include <gtest/gtest.h>

#include "sim/firmware.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  sim::SetUnexpectedCallHandler([](const std::string& what) { ADD_FAILURE() << what; });
  return RUN_ALL_TESTS();
}
