#include "util/emoji_text.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "util/puzzle_data.h"
#include "util/utf8.h"

namespace flagcheck {
namespace {

std::u32string characters(const EmojiText& text) { return decode_utf8(text.utf8()); }

TEST(EncodeEmoji, TakesSixBitsPerCharacterAndPadsTheLastGroup) {
  struct Case {
    Bytes input;
    std::u32string expected;
  };
  const std::vector<Case> cases = {
      {{}, U""},
      {{0x00, 0x00, 0x00}, U"\U0001F600\U0001F600\U0001F600\U0001F600"},
      {{0xFF, 0xFF, 0xFF}, U"\U0001F63F\U0001F63F\U0001F63F\U0001F63F"},
      {{0xFF}, U"\U0001F63F\U0001F630\U0001F600\U0001F600"},
      {{0xFF, 0xFF}, U"\U0001F63F\U0001F63F\U0001F63C\U0001F600"},
      {{0x4D}, U"\U0001F613\U0001F610\U0001F600\U0001F600"},
      {{0x4D, 0x61}, U"\U0001F613\U0001F616\U0001F604\U0001F600"},
      {{0x4D, 0x61, 0x6E}, U"\U0001F613\U0001F616\U0001F605\U0001F62E"},
  };
  for (const Case& c : cases) EXPECT_EQ(characters(encode_emoji(c.input)), c.expected);
}

TEST(EncodeEmoji, PrintsFourBytesOfUtf8PerCharacterAndNothingElse) {
  EXPECT_EQ(encode_emoji({0, 0, 0}).utf8(), "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80");
}

TEST(EncodeEmoji, ACiphertextOf64BytesGives88Characters) {
  for (std::uint8_t fill : {0x00, 0x5A, 0xFF}) {
    Bytes ciphertext(64);
    std::iota(ciphertext.begin(), ciphertext.end(), fill);
    EmojiText text = encode_emoji(ciphertext);
    std::u32string chars = characters(text);
    ASSERT_EQ(chars.size(), 88u);
    EXPECT_EQ(text.utf8().size(), 352u);
    EXPECT_EQ(chars[86], kEmojiBase);
    EXPECT_EQ(chars[87], kEmojiBase);
    EXPECT_EQ((chars[85] - kEmojiBase) & 0x0F, 0u);
  }
}

std::array<std::uint8_t, 64> identity_table() {
  std::array<std::uint8_t, 64> table;
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  return table;
}

std::array<std::uint8_t, 64> reversed_table() {
  std::array<std::uint8_t, 64> table;
  for (std::size_t v = 0; v < table.size(); ++v) table[v] = static_cast<std::uint8_t>(63 - v);
  return table;
}

std::u32string steps(ExpectedTextScrambler& scrambler, std::size_t count) {
  std::u32string yielded;
  for (std::size_t i = 0; i < count; ++i) yielded += scrambler.next().value_or(U'?');
  return yielded;
}

std::u32string emoji(std::initializer_list<unsigned> values) {
  std::u32string chars;
  for (unsigned v : values) chars += kEmojiBase + v;
  return chars;
}

TEST(ExpectedTextScrambler, ReMapsTheWholeTextAtEveryStep) {
  const auto identity = identity_table();
  const auto reversed = reversed_table();
  const std::string zeros = encode_utf8(std::u32string(12, kEmojiBase));

  ExpectedTextScrambler triangular{zeros, identity};
  EXPECT_EQ(steps(triangular, 12), emoji({0x00, 0x01, 0x03, 0x06, 0x0A, 0x0F, 0x15, 0x1C, 0x24, 0x2D, 0x37, 0x02}));

  // The table is looked up before the step number is added.
  ExpectedTextScrambler mirrored{zeros, reversed};
  EXPECT_EQ(steps(mirrored, 6), emoji({0x3F, 0x01, 0x00, 0x02, 0x01, 0x03}));
}

TEST(ExpectedTextScrambler, YieldsNothingOnceEveryCharacterWasHandedOut) {
  const auto identity = identity_table();
  ExpectedTextScrambler scrambler{encode_utf8(emoji({0, 1, 2, 3, 4})), identity};
  EXPECT_EQ(steps(scrambler, 5), emoji({0x00, 0x02, 0x05, 0x09, 0x0E}));
  EXPECT_EQ(scrambler.next(), std::nullopt);
  EXPECT_EQ(scrambler.next(), std::nullopt);
}

// The bytes whose encoding is exactly these characters (four per three bytes).
Bytes bytes_encoding(const std::u32string& chars) {
  Bytes bytes;
  for (std::size_t i = 0; i + 3 < chars.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) group = (group << 6) | (chars[i + j] & 0x3F);
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

// The text that the check accepts, unfolded from the stored expected text.
std::u32string accepted_text() {
  ExpectedTextScrambler scrambler{std::string{kExpectedText}, kRemapTable};
  return steps(scrambler, kExpectedLength);
}

TEST(Check, AcceptsTheUnfoldedExpectedTextAndIgnoresWhatFollows) {
  std::u32string accepted = accepted_text();
  ASSERT_EQ(characters(encode_emoji(bytes_encoding(accepted))), accepted);
  Bytes longer = bytes_encoding(accepted);
  longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  EmojiText text = encode_emoji(longer);
  EXPECT_TRUE(text.check());
  EXPECT_TRUE(text.check());
}

TEST(Check, RejectsAnyOneCharacterChanged) {
  for (std::size_t index : {0u, 1u, 43u, 86u, 87u}) {
    std::u32string changed = accepted_text();
    changed[index] = kEmojiBase | ((changed[index] + 1) & 0x3F);
    EmojiText text = encode_emoji(bytes_encoding(changed));
    EXPECT_FALSE(text.check()) << "index " << index;
    EXPECT_FALSE(text.check()) << "index " << index;
  }
}

// A death test runs in a process of its own, which WASI cannot start.
#if GTEST_HAS_DEATH_TEST
TEST(CheckDeathTest, ATextThatRunsOutBeforeAMismatchIsFatal) {
  std::u32string prefix = accepted_text().substr(0, 84);
  EmojiText text = encode_emoji(bytes_encoding(prefix));
  EXPECT_EXIT(static_cast<void>(text.check()), testing::ExitedWithCode(101),
              "emoji_text.cpp:.*: a value was expected and none was there");
}
#endif

}  // namespace
}  // namespace flagcheck
