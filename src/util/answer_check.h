#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "util/bytes.h"
#include "util/crypto_error.h"
#include "util/emoji_text.h"

namespace flagcheck {

// How many bytes of input a run checks.
constexpr std::size_t kInputLength = 48;

// What a run shows for its input: the ciphertext as emoji, and whether the
// input is the one answer the puzzle accepts.
struct CheckedAnswer {
  EmojiText text;
  bool accepted = false;
};

// The whole way from the kInputLength input bytes to the verdict: encrypted
// under the key, encoded as emoji, compared with the expected text. The run,
// the sealing tool, the tests and the fuzzer all take it. Takes the input and
// releases it; input of another length is a fatal failure.
std::expected<CheckedAnswer, CryptoError> check_answer(Bytes input, std::span<const std::uint8_t> key);

}  // namespace flagcheck
