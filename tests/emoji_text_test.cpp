/*
 * Checks the emoji encoding, which puts six bits into each character, and the comparison of an
 * encoded text with the stored one. The stored text is unfolded by accepted_text and turned back
 * into input by bytes_encoding, the encoder's inverse. The Check tests then lengthen, alter or
 * shorten that input and see what the verdict becomes.
 */
#include "util/emoji_text.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "util/expected_text.h"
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
  // 4D is 01001101: its first six bits give 13, the other two, filled up with zeros, give 10.
  // Padding is the same character as six zero bits, so the text alone cannot tell them apart.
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
    // 64 bytes are 21 groups of three and one byte over, so 22 groups of four characters. The odd
    // byte fills character 84 and the top two bits of 85, leaving 86 and 87 as padding.
    ASSERT_EQ(chars.size(), 88u);
    EXPECT_EQ(text.utf8().size(), 352u);
    EXPECT_EQ(chars[86], kEmojiBase);
    EXPECT_EQ(chars[87], kEmojiBase);
    EXPECT_EQ((chars[85] - kEmojiBase) & 0x0F, 0u);
  }
}

// The bytes whose encoding is exactly these characters (four per three bytes).
Bytes bytes_encoding(const std::u32string& chars) {
  Bytes bytes;
  for (std::size_t i = 0; i + 3 < chars.size(); i += 4) {
    std::uint32_t group = 0;
    // The mask works because the low six bits of kEmojiBase are zero. The values 13, 16, 05 and 2E
    // join into the 24 bits 4D616E.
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
  std::u32string unfolded;
  // A scrambler that ends early leaves a '?', which no encoding contains, so the round trip
  // asserted below fails.
  for (std::size_t i = 0; i < kExpectedLength; ++i) unfolded += scrambler.next().value_or(U'?');
  return unfolded;
}

TEST(Check, AcceptsTheUnfoldedExpectedTextAndIgnoresWhatFollows) {
  std::u32string accepted = accepted_text();
  // Shows that the inverse really undoes the encoder before the verdict relies on it.
  ASSERT_EQ(characters(encode_emoji(bytes_encoding(accepted))), accepted);
  Bytes longer = bytes_encoding(accepted);
  longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  EmojiText text = encode_emoji(longer);
  EXPECT_TRUE(text.check());
  // Asked twice, since a first check must not change the answer of the next.
  EXPECT_TRUE(text.check());
}

TEST(Check, RejectsAnyOneCharacterChanged) {
  for (std::size_t index : {0u, 1u, 43u, 86u, 87u}) {
    std::u32string changed = accepted_text();
    // Steps to the next of the 64 characters, with 3F wrapping to 00, so the result always differs
    // and is still something the encoder can produce.
    changed[index] = kEmojiBase | ((changed[index] + 1) & 0x3F);
    EmojiText text = encode_emoji(bytes_encoding(changed));
    EXPECT_FALSE(text.check()) << "index " << index;
    EXPECT_FALSE(text.check()) << "index " << index;
  }
}

// A death test runs in a process of its own, which WASI cannot start.
#if GTEST_HAS_DEATH_TEST
TEST(CheckDeathTest, ATextThatRunsOutBeforeAMismatchIsFatal) {
  // 84 characters are 21 whole groups, or 63 bytes, so no padding comes in that could mismatch
  // before the text runs out.
  std::u32string prefix = accepted_text().substr(0, 84);
  EmojiText text = encode_emoji(bytes_encoding(prefix));
  EXPECT_EXIT(static_cast<void>(text.check()), testing::ExitedWithCode(101),
              "emoji_text.cpp:.*: a value was expected and none was there");
}
#endif

}  // namespace
}  // namespace flagcheck
