/*
 * Encrypts the input and turns the ciphertext into emoji text; a wrong length is fatal, while a
 * cipher failure returns to the caller.
 */
#include "util/answer_text.h"

#include "util/crypto.h"
#include "util/diagnostic.h"

namespace flagcheck {

std::expected<EmojiText, CryptoError> encode_answer(Bytes input, std::span<const std::uint8_t> key) {
  if (input.size() != kInputLength) fatal("the input to check is not 48 bytes long");
  auto ciphertext = encrypt_input(std::move(input), key);
  if (!ciphertext) return std::unexpected(std::move(ciphertext.error()));
  return encode_emoji(std::move(*ciphertext));
}

}  // namespace flagcheck
