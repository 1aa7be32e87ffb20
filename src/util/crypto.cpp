/*
 * Derives the key by repeated SHA-512 and folding, and encrypts the input with SM4-CBC. Each step
 * that calls OpenSSL first passes through init_crypto_once. A failed library call becomes a
 * CryptoError drained from the error queue, while a broken length rule is fatal.
 */
#include "util/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <array>
#include <climits>
#include <memory>

#include "util/diagnostic.h"
#include "util/puzzle_data.h"

namespace flagcheck {

// The bytes F0 9F 94 91 fold to 6A.
std::uint8_t xor_fold(std::span<const std::uint8_t, 4> group) {
  return static_cast<std::uint8_t>(group[0] ^ group[1] ^ group[2] ^ group[3]);
}

namespace {

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr std::size_t kDigestLength = 64;

// Reads the queue as it stands, so it must directly follow the call that failed.
std::unexpected<CryptoError> failure() { return std::unexpected(collect_crypto_errors()); }

// The array has room for OpenSSL's largest digest; only its first kDigestLength bytes are
// meaningful to the caller.
std::expected<std::array<std::uint8_t, EVP_MAX_MD_SIZE>, CryptoError> digest(
    const EVP_MD* md, std::span<const std::uint8_t> data) {
  init_crypto_once();
  MdCtx ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  if (!ctx) return failure();
  if (EVP_DigestInit_ex(ctx.get(), md, nullptr) <= 0) return failure();
  if (EVP_DigestUpdate(ctx.get(), data.data(), data.size()) <= 0) return failure();
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> area{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), area.data(), &length) <= 0) return failure();
  // fold reads a fixed 64 bytes, so a shorter digest would mix in the array's zero filling.
  if (length != kDigestLength) fatal("SHA-512 gave a digest that is not 64 bytes long");
  return area;
}

// Key byte i comes from digest bytes 4i to 4i+3, so byte 15 takes bytes 60 to 63.
std::array<std::uint8_t, kKeyLength> fold(std::span<const std::uint8_t, kDigestLength> digest) {
  std::array<std::uint8_t, kKeyLength> folded;
  for (std::size_t i = 0; i < folded.size(); ++i) folded[i] = xor_fold(digest.subspan(4 * i).first<4>());
  return folded;
}

std::expected<Bytes, CryptoError> run_cipher(const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv,
                                             std::span<const std::uint8_t> input) {
  init_crypto_once();
  CipherCtx ctx{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  if (!ctx) return failure();
  // The first init only selects the cipher. The key length has to be settled before the second
  // init reads the key and IV through bare pointers.
  if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) <= 0) return failure();
  if (EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) <= 0) return failure();
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data()) <= 0) return failure();
  int block = EVP_CIPHER_get_block_size(cipher);
  // Keeps both the cast of the input size to int and the sum of the two output lengths within int.
  if (block < 1 || input.size() > static_cast<std::size_t>(INT_MAX - block))
    fatal("the input does not fit the cipher's length limits");
  // Padding adds between one byte and a whole block. For 48 bytes of input and a 16-byte block the
  // buffer holds 64: the update writes 48 and the final call 16 of padding.
  Bytes out(input.size() + static_cast<std::size_t>(block), 0);
  int updated = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &updated, input.data(), static_cast<int>(input.size())) <= 0)
    return failure();
  int finished = 0;
  if (EVP_CipherFinal(ctx.get(), out.data() + updated, &finished) <= 0) return failure();
  // Cuts the unused tail: 50 input bytes reserve 66 but encrypt to 64.
  out.resize(static_cast<std::size_t>(updated + finished));
  return out;
}

}  // namespace

void init_crypto_once() {
  // A function-local static is initialised exactly once, and concurrent
  // callers wait for the first to finish.
  static const bool initialised = [] {
    // OPENSSL_INIT_NO_ATEXIT stops OpenSSL from registering its own cleanup to run at process
    // exit.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_ATEXIT, nullptr);
    return true;
  }();
  static_cast<void>(initialised);
}

CryptoError collect_crypto_errors() {
  init_crypto_once();
  CryptoError error;
  const char* file = nullptr;
  const char* function = nullptr;
  const char* data = nullptr;
  int line = 0;
  int flags = 0;
  // Each call removes the oldest entry, and a code of 0 means the queue is empty.
  while (unsigned long code = ERR_get_error_all(&file, &line, &function, &data, &flags)) {
    CryptoErrorEntry& entry = error.entries.emplace_back();
    entry.code = code;
    // OpenSSL returns null for a code it has no text for; the field then stays unset.
    if (const char* library = ERR_lib_error_string(code)) entry.library = library;
    if (function != nullptr && *function != '\0') entry.function = function;
    if (const char* reason = ERR_reason_error_string(code)) entry.reason = reason;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    // The data pointer refers to readable text only when this flag is set.
    if (data != nullptr && (flags & ERR_TXT_STRING) != 0) entry.data = data;
  }
  return error;
}

std::expected<Bytes, CryptoError> derive_key(std::span<const std::uint8_t> seed) {
  return derive_key(seed, kIterationCount);
}

std::expected<Bytes, CryptoError> derive_key(std::span<const std::uint8_t> seed, std::int32_t iterations) {
  // With no rounds the loop would hand back the seed itself as the key.
  if (iterations < 1) fatal("the key derivation needs at least one round");
  // The first round hashes the seed at its own length; every later round hashes the 16 folded
  // bytes of the one before.
  Bytes work(seed.begin(), seed.end());
  for (std::int32_t i = 0; i < iterations; ++i) {
    auto area = digest(EVP_sha512(), work);
    if (!area) return std::unexpected(std::move(area.error()));
    auto folded = fold(std::span(*area).first<kDigestLength>());
    work.assign(folded.begin(), folded.end());
  }
  return work;
}

std::expected<Bytes, CryptoError> encrypt_input(Bytes input, std::span<const std::uint8_t> key) {
  // The cipher reads 16 bytes from the key and from the IV without knowing their sizes, and the IV
  // is as long as the key.
  if (key.size() < kKeyLength) fatal("the key is shorter than SM4's 16 bytes");
  Bytes iv(key.rbegin(), key.rend());
  return run_cipher(EVP_sm4_cbc(), key, iv, input);
}

}  // namespace flagcheck
