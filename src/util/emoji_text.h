#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "util/bytes.h"

namespace flagcheck {

// The first of the 64 consecutive emoji that carry six bits each.
constexpr char32_t kEmojiBase = U'\U0001F600';
// A character's low six bits are its value, which the encoding ORs in and
// the expected text's re-mapping reads back.
static_assert(kEmojiBase % 64 == 0);

// A ciphertext in printable form, one emoji per six bits, held as UTF-8.
// Built once by encode_emoji and never changed.
class EmojiText {
 public:
  std::string_view utf8() const { return utf8_; }

  // True when the first kExpectedLength (88) characters are the ones the
  // scrambled expected text unfolds to (expected_text.h). Needs at least
  // that many characters; fewer is a fatal failure.
  bool check() const;

 private:
  friend EmojiText encode_emoji(Bytes bytes);
  explicit EmojiText(std::string utf8) : utf8_(std::move(utf8)) {}

  std::string utf8_;
};

// Four characters for every three bytes, the last group padded with zero
// bits; never fails.
EmojiText encode_emoji(Bytes bytes);

}  // namespace flagcheck
