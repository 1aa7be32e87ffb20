#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace flagcheck {

// The first of the 64 consecutive emoji that carry six bits each.
constexpr char32_t kEmojiBase = U'\U0001F600';
// How many characters the check compares: the text of a 64-byte ciphertext.
constexpr std::size_t kExpectedLength = 88;

// A ciphertext in printable form, one emoji per six bits, held as UTF-8.
// Built once by encode_emoji and never changed.
class EmojiText {
 public:
  std::string_view utf8() const { return utf8_; }

  // True when the first 88 characters are the ones the scrambled expected
  // text unfolds to. Needs at least 88 characters; fewer is a fatal failure.
  bool check() const;

 private:
  friend EmojiText encode_emoji(Bytes bytes);
  explicit EmojiText(std::string utf8) : utf8_(std::move(utf8)) {}

  std::string utf8_;
};

// Four characters for every three bytes, the last group padded with zero
// bits; never fails.
EmojiText encode_emoji(Bytes bytes);

// The expected text while it is being compared: before each character it
// hands out, the whole text is re-mapped through the table and the step
// number, so the text that passes is never stored as it will be compared.
class ExpectedTextScrambler {
 public:
  ExpectedTextScrambler(std::string text, std::span<const std::uint8_t, 64> table)
      : text_(std::move(text)), table_(table) {}

  // Re-maps the whole text with the current step number and hands out the
  // character at that index; nothing once the text is exhausted.
  std::optional<char32_t> next();

 private:
  std::string text_;
  std::uint8_t counter_ = 0;
  std::span<const std::uint8_t, 64> table_;
};

}  // namespace flagcheck
