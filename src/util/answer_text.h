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

// The line a run shows for its kInputLength input bytes: encrypted under the
// key and encoded as emoji. The run prints it before it asks the text for
// its verdict; the sealing tool, the tests and the fuzzer take the same way.
// Takes the input and releases it; input of another length is a fatal
// failure.
std::expected<EmojiText, CryptoError> encode_answer(Bytes input, std::span<const std::uint8_t> key);

}  // namespace flagcheck
