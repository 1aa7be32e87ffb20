#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace flagcheck {

void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view chars);
std::u32string decode_utf8(std::string_view text);

// Reads one character at a time from UTF-8 that the program itself wrote;
// a sequence cut short at the end is a fatal failure.
class Utf8Reader {
 public:
  explicit Utf8Reader(std::string_view text) : text_(text) {}

  // The next character, or nothing at the end of the text.
  std::optional<char32_t> next();

 private:
  std::string_view text_;
};

}  // namespace flagcheck
