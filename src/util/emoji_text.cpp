/*
 * Turns bytes into emoji of six bits each, and compares such text with the expected text by
 * decoding the one and unfolding the other in step.
 */
#include "util/emoji_text.h"

#include "util/diagnostic.h"
#include "util/expected_text.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

namespace flagcheck {

namespace {

char32_t emoji(unsigned value) { return kEmojiBase | (value & 0x3F); }

}  // namespace

EmojiText encode_emoji(Bytes bytes) {
  std::string utf8;
  // Each group of three bytes becomes four characters of four UTF-8 bytes: 64 bytes make 22
  // groups, so 352 bytes.
  utf8.reserve((bytes.size() + 2) / 3 * 16);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned b0 = bytes[i];
    unsigned b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    unsigned b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    // A lone last byte 0xFF gives the values 63, 48, 0 and 0.
    append_utf8(utf8, emoji(b0 >> 2));
    append_utf8(utf8, emoji(((b0 & 0x03) << 4) | (b1 >> 4)));
    append_utf8(utf8, emoji(((b1 & 0x0F) << 2) | (b2 >> 6)));
    append_utf8(utf8, emoji(b2 & 0x3F));
  }
  return EmojiText{std::move(utf8)};
}

bool EmojiText::check() const {
  ExpectedTextScrambler scrambler{std::string{kExpectedText}, kRemapTable};
  Utf8Reader reader{utf8_};
  for (std::size_t i = 0; i < kExpectedLength; ++i) {
    char32_t given = expect_value(reader.next());
    // Called once per character compared, as each call re-maps the whole text.
    char32_t expected = expect_value(scrambler.next());
    if ((given ^ expected) != 0) return false;
  }
  return true;
}

}  // namespace flagcheck
