/*
 * Checks in child processes that fatal errors name their position and exit with 101.
 */
#include "util/diagnostic.h"

#include <gtest/gtest.h>

namespace flagcheck {
namespace {

TEST(FatalDeathTest, NamesFileLineAndColumnAndEndsWith101) {
  // The fatal call must stay on the line right after this one, as the pattern expects __LINE__ +
  // 1.
  const std::string where = "tests/diagnostic_test.cpp:" + std::to_string(__LINE__ + 1);
  EXPECT_EXIT(fatal("the sky fell"), testing::ExitedWithCode(101),
              "^flagcheck: fatal: " + where + ":[0-9]+: the sky fell\n$");
}

TEST(FatalDeathTest, AMissingValueIsFatal) {
  EXPECT_EXIT(expect_value(std::optional<int>{}), testing::ExitedWithCode(101),
              "diagnostic_test.cpp:[0-9]+:[0-9]+: a value was expected and none was there");
  EXPECT_EQ(expect_value(std::optional<int>{7}), 7);
}

}  // namespace
}  // namespace flagcheck
