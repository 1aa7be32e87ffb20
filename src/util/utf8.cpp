/*
 * Converts between code points and UTF-8 in both directions. Encoding goes through append_utf8 one
 * character at a time, and decoding goes through Utf8Reader::next, which decode_utf8 calls until
 * it returns nothing.
 */
#include "util/utf8.h"

#include "util/diagnostic.h"

namespace flagcheck {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view chars) {
  std::string out;
  // Four bytes is the longest form append_utf8 writes, so the loop never has to reallocate.
  out.reserve(4 * chars.size());
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string chars;
  Utf8Reader reader{text};
  while (auto c = reader.next()) chars += *c;
  return chars;
}

std::optional<char32_t> Utf8Reader::next() {
  if (text_.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(text_[0]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text_.size()) fatal("a UTF-8 character is cut short");
  // The mask strips the length bits from the lead byte. For C3 A9 the length is 2 and the mask
  // 0x1F, so c starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text_[i]) & 0x3F);
  text_.remove_prefix(length);
  return c;
}

}  // namespace flagcheck
