// check on any text of 88 or more alphabet characters: no fault, and the same
// verdict every time. Each input byte picks one character by its low 6 bits.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "util/emoji_text.h"
#include "util/expected_text.h"
#include "util/utf8.h"

using namespace flagcheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t count = size / 4 * 4;
  if (count < kExpectedLength) return -1;
  Bytes packed;
  for (std::size_t i = 0; i < count; i += 4) {
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) group = (group << 6) | (data[i + j] & 0x3F);
    for (int shift : {16, 8, 0}) packed.push_back(static_cast<std::uint8_t>(group >> shift));
  }
  EmojiText text = encode_emoji(packed);
  require(decode_utf8(text.utf8()).size() == count);
  const bool verdict = text.check();
  require(text.check() == verdict);
  return 0;
}
