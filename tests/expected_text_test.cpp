/*
 * Pins the order in which the scrambler works, with tables and texts simple enough to follow by
 * hand. Each step maps every character's six-bit value through the table, adds the step number
 * modulo 64 and yields the next character.
 */
#include "util/expected_text.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>

#include "util/emoji_text.h"
#include "util/utf8.h"

namespace flagcheck {
namespace {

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
  // From zeros, the identity table leaves the running sum of the step numbers: the twelfth value
  // is 0 + 1 + ... + 11 = 66, which wraps to 02.
  EXPECT_EQ(steps(triangular, 12), emoji({0x00, 0x01, 0x03, 0x06, 0x0A, 0x0F, 0x15, 0x1C, 0x24, 0x2D, 0x37, 0x02}));

  // The table is looked up before the step number is added.
  ExpectedTextScrambler mirrored{zeros, reversed};
  // Step 0 maps 00 to 3F, step 1 maps that to 00 and adds 1, and step 2 maps 01 to 3E and adds 2,
  // which wraps to 00.
  EXPECT_EQ(steps(mirrored, 6), emoji({0x3F, 0x01, 0x00, 0x02, 0x01, 0x03}));
}

TEST(ExpectedTextScrambler, YieldsNothingOnceEveryCharacterWasHandedOut) {
  const auto identity = identity_table();
  ExpectedTextScrambler scrambler{encode_utf8(emoji({0, 1, 2, 3, 4})), identity};
  // The starting values 0 to 4 gain 0, 1, 3, 6 and 10.
  EXPECT_EQ(steps(scrambler, 5), emoji({0x00, 0x02, 0x05, 0x09, 0x0E}));
  EXPECT_EQ(scrambler.next(), std::nullopt);
  EXPECT_EQ(scrambler.next(), std::nullopt);
}

}  // namespace
}  // namespace flagcheck
