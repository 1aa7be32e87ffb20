#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "util/bytes.h"
#include "util/crypto_error.h"

namespace flagcheck {

constexpr std::size_t kKeyLength = 16;

// Makes OpenSSL's one initialisation call the first time it runs in the
// process; later calls, from any thread, do nothing.
void init_crypto_once();

// Empties the calling thread's OpenSSL error queue into a CryptoError.
// Call it right after a failed library call, before any other.
CryptoError collect_crypto_errors();

// XOR of four bytes: how each quarter of a digest shrinks to one key byte.
std::uint8_t xor_fold(std::span<const std::uint8_t, 4> group);

// The 16-byte key: kIterationCount rounds of SHA-512, each folded to 16 bytes.
std::expected<Bytes, CryptoError> derive_key(std::span<const std::uint8_t> seed);
// The same chain with another number of rounds, for tests and measurements.
std::expected<Bytes, CryptoError> derive_key(std::span<const std::uint8_t> seed,
                                             std::int32_t iterations);

// SM4-CBC with PKCS#7 padding, the IV being the key reversed. Takes the input
// and releases it; the key is only read.
std::expected<Bytes, CryptoError> encrypt_input(Bytes input, std::span<const std::uint8_t> key);

}  // namespace flagcheck
