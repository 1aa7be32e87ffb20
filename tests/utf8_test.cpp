#include "util/utf8.h"

#include <gtest/gtest.h>

namespace flagcheck {
namespace {

TEST(Utf8, EncodesAndDecodesEveryLength) {
  const std::u32string chars = U"a\u00e9\u20ac\U0001F600";
  const std::string bytes = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(encode_utf8(chars), bytes);
  EXPECT_EQ(decode_utf8(bytes), chars);
  EXPECT_EQ(decode_utf8(""), U"");
}

// A death test runs in a process of its own, which WASI cannot start.
#if GTEST_HAS_DEATH_TEST
TEST(Utf8DeathTest, ACharacterCutShortIsFatal) {
  EXPECT_EXIT(decode_utf8("\xf0\x9f\x98"), testing::ExitedWithCode(101), "cut short");
}
#endif

}  // namespace
}  // namespace flagcheck
