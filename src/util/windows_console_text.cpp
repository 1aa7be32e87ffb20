/*
 * Converts console text between UTF-16 and UTF-8, keeping an unfinished character in the object
 * from one call to the next. The decoder holds back one high surrogate and the encoder up to three
 * bytes, so one object has to see the pieces of a stream in order.
 */
#include "util/windows_console_text.h"

#include "util/utf8.h"

namespace flagcheck {

namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::unexpected<IoError> unpaired_surrogate() { return std::unexpected(invalid_console_input()); }

std::size_t utf8_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

}  // namespace

std::expected<ConsoleInput, IoError> ConsoleInputDecoder::decode(std::u16string_view units) {
  ConsoleInput input;
  for (char16_t unit : units) {
    ++input.units_used;
    if (pending_high_ != 0) {
      if (!is_low_surrogate(unit)) return unpaired_surrogate();
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(input.bytes, 0x10000 + ((char32_t{pending_high_} - 0xD800) << 10) + (unit - 0xDC00));
      pending_high_ = 0;
    } else if (unit == kCtrlZ) {
      input.ctrl_z = true;
      return input;
    } else if (is_high_surrogate(unit)) {
      pending_high_ = unit;
    } else if (is_low_surrogate(unit)) {
      return unpaired_surrogate();
    } else {
      append_utf8(input.bytes, unit);
    }
  }
  return input;
}

std::u16string ConsoleOutputEncoder::encode(std::string_view utf8) {
  std::u16string out;
  // No character takes more UTF-16 units than UTF-8 bytes, so this is enough room.
  out.reserve(utf8.size() + pending_size_);
  for (char byte : utf8) {
    pending_[pending_size_++] = byte;
    // Waiting for the full length means that next() below has a whole character to return.
    if (pending_size_ < utf8_length(static_cast<unsigned char>(pending_[0]))) continue;
    Utf8Reader reader{std::string_view(pending_.data(), pending_size_)};
    append_utf16(out, *reader.next());
    pending_size_ = 0;
  }
  return out;
}

}  // namespace flagcheck
