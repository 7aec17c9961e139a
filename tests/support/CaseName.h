// Readable names for parameterised tests: each case named by the words its
// suite prints for it (its PrintTo), so that ctest lists "Keys/.../ShiftTab"
// rather than an index and the case's bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testing_support {

// Words made a test name: each word capitalised and joined, a minus sign
// before a number read as "Minus", numbers that would run together kept
// apart by "_". "kind -6" gives "KindMinus6", "at 360, 120" "At360_120".
std::string TestNameOf(std::string_view words);

// The name generator to give INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return TestNameOf(testing::PrintToString(info.param));
  }
};

}  // namespace testing_support
