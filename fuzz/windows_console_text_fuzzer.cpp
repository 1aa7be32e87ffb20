// Console text on any UTF-16 cut into reads anywhere: decoding gives valid
// UTF-8 or the invalid-data error, never anything else, and always moves on;
// and valid UTF-16 comes back unchanged through UTF-8 but for its Ctrl-Zs,
// however both sides are cut. Each 3-byte record of the input is one code
// unit (little-endian) and a byte whose low bit ends a console read after the
// unit, and whose other bits give the length of one of the pieces the UTF-8
// is cut into on its way back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "util/windows_console_text.h"

using namespace flagcheck;

namespace {

bool valid_utf16(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) return false;
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t j = 1; j < length; ++j) {
      const auto next = static_cast<unsigned char>(text[i + j]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  std::vector<std::u16string> reads(1);
  std::vector<std::size_t> piece_lengths;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    units += unit;
    reads.back() += unit;
    if (data[i + 2] & 1) reads.emplace_back();
    piece_lengths.push_back((data[i + 2] >> 1) % 7 + 1);
  }

  ConsoleInputDecoder decoder;
  std::string bytes;
  bool failed = false;
  for (std::u16string_view read : reads) {
    while (!failed && !read.empty()) {
      auto input = decoder.decode(read);
      if (!input) {
        require(input.error().kind == IoError::Kind::invalid_data);
        failed = true;
        break;
      }
      require(valid_utf8(input->bytes));
      require(input->units_used > 0 && input->units_used <= read.size());
      bytes += input->bytes;
      read.remove_prefix(input->units_used);
    }
  }

  if (!valid_utf16(units)) return 0;
  require(!failed);
  std::erase(units, kCtrlZ);

  ConsoleOutputEncoder encoder;
  std::u16string back;
  std::size_t start = 0;
  for (std::size_t length : piece_lengths) {
    back += encoder.encode(std::string_view(bytes).substr(std::min(start, bytes.size()), length));
    start += length;
  }
  if (start < bytes.size()) back += encoder.encode(std::string_view(bytes).substr(start));
  require(back == units);
  return 0;
}
