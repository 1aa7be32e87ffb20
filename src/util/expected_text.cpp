/*
 * Unfolds the text in place: each call re-maps every character, so the one at index i has been
 * through i + 1 passes when handed out.
 */
#include "util/expected_text.h"

#include "util/utf8.h"

namespace flagcheck {

std::optional<char32_t> ExpectedTextScrambler::next() {
  std::u32string chars = decode_utf8(text_);
  if (counter_ >= chars.size()) return std::nullopt;
  std::uint8_t step = counter_;
  for (char32_t& c : chars) {
    // The sum can pass 63 and wraps in the mask below: 60 + 5 gives 1.
    auto low = static_cast<std::uint8_t>(table_[c & 0x3F] + step);
    c = (c & ~char32_t{0x3F}) | (low & 0x3F);
  }
  text_ = encode_utf8(chars);
  ++counter_;
  return chars[step];
}

}  // namespace flagcheck
