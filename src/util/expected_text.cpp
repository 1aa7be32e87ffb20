#include "util/expected_text.h"

#include <array>

#include "util/utf8.h"

namespace flagcheck {

std::optional<char32_t> ExpectedTextScrambler::next() {
  std::u32string chars = decode_utf8(text_);
  if (counter_ >= chars.size()) return std::nullopt;
  std::uint8_t step = counter_;
  for (char32_t& c : chars) {
    auto low = static_cast<std::uint8_t>(table_[c & 0x3F] + step);
    c = (c & ~char32_t{0x3F}) | (low & 0x3F);
  }
  text_ = encode_utf8(chars);
  ++counter_;
  return chars[step];
}

std::string seal_expected_text(std::string_view target, std::span<const std::uint8_t, 64> table) {
  std::array<std::uint8_t, 64> inverse;
  for (std::size_t v = 0; v < table.size(); ++v) inverse[table[v]] = static_cast<std::uint8_t>(v);
  std::u32string chars = decode_utf8(target).substr(0, kExpectedLength);
  for (std::size_t k = 0; k < chars.size(); ++k) {
    // Character k is handed out after the re-mappings of steps 0..k.
    unsigned value = chars[k] & 0x3F;
    for (std::size_t step = k + 1; step-- > 0;) value = inverse[(value - step) & 0x3F];
    chars[k] = (chars[k] & ~char32_t{0x3F}) | value;
  }
  return encode_utf8(chars);
}

}  // namespace flagcheck
