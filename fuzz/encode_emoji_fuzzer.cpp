// encode_emoji on any bytes: 4 characters per started group of 3 bytes, every
// one in the alphabet, and their 6-bit values give the input back.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "util/emoji_text.h"
#include "util/utf8.h"

using namespace flagcheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  EmojiText text = encode_emoji(input);
  std::u32string chars = decode_utf8(text.utf8());
  require(chars.size() == 4 * ((size + 2) / 3));
  require(text.utf8().size() == 4 * chars.size());

  Bytes decoded;
  for (std::size_t i = 0; i < chars.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      require(chars[i + j] >= kEmojiBase && chars[i + j] < kEmojiBase + 64);
      group = (group << 6) | (chars[i + j] - kEmojiBase);
    }
    for (int shift : {16, 8, 0}) decoded.push_back(static_cast<std::uint8_t>(group >> shift));
  }
  for (std::size_t i = 0; i < decoded.size(); ++i) require(decoded[i] == (i < size ? input[i] : 0));
  return 0;
}
