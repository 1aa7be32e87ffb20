// The whole path from 48 input bytes to a verdict, as one run takes it.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "util/answer_text.h"
#include "util/crypto.h"
#include "util/expected_text.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

using namespace flagcheck;

namespace {

// Derived on the first input and kept for the process, so the full chain of rounds is paid once.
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
  // -1 keeps the input out of libFuzzer's corpus.
  if (size < kInputLength) return -1;
  auto text = encode_answer(Bytes(data, data + kInputLength), key());
  require(text.has_value());
  // 48 bytes are padded to 64, which start 22 groups of 3 and so give 88 characters.
  require(decode_utf8(text->utf8()).size() == kExpectedLength);
  const bool accepted = text->check();
  // A second full pass shows up state left over from the first.
  auto again = encode_answer(Bytes(data, data + kInputLength), key());
  require(again.has_value() && again->utf8() == text->utf8() && again->check() == accepted);
  return 0;
}
