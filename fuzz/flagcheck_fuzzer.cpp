// The whole path from 48 input bytes to a verdict, as one run takes it.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "util/crypto.h"
#include "util/emoji_text.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

using namespace flagcheck;

namespace {

constexpr std::size_t kInputLength = 48;

const Bytes& key() {
  static const Bytes derived = [] {
    auto key = derive_key(bytes_of(kSeedText));
    require(key.has_value());
    return *std::move(key);
  }();
  return derived;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kInputLength) return -1;
  auto ciphertext = encrypt_input(Bytes(data, data + kInputLength), key());
  require(ciphertext.has_value() && ciphertext->size() == 64);
  EmojiText text = encode_emoji(*std::move(ciphertext));
  require(decode_utf8(text.utf8()).size() == kExpectedLength);
  const bool verdict = text.check();
  require(text.check() == verdict);
  return 0;
}
