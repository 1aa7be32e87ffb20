// The floor for a whole run: the OpenSSL calls a run must make, as many times
// as it makes them, with the least I/O around them and nothing else. The
// startup script times flagcheck against this.

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <array>
#include <cstdint>

int main() {
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_ATEXIT, nullptr);
  std::array<std::uint8_t, 16> key{0xF0, 0x9F, 0x94, 0x91};
  std::size_t key_length = 4;
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  for (int round = 0; round < 100000; ++round) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx, EVP_sha512(), nullptr);
    EVP_DigestUpdate(ctx, key.data(), key_length);
    EVP_DigestFinal_ex(ctx, digest.data(), &length);
    EVP_MD_CTX_free(ctx);
    for (std::size_t i = 0; i < 16; ++i)
      key[i] = static_cast<std::uint8_t>(digest[4 * i] ^ digest[4 * i + 1] ^ digest[4 * i + 2] ^ digest[4 * i + 3]);
    key_length = 16;
  }
  if (write(STDOUT_FILENO, "> ", 2) != 2) return 1;

  std::array<std::uint8_t, 48> input{};
  for (std::size_t filled = 0; filled < input.size();) {
    ssize_t n = read(STDIN_FILENO, input.data() + filled, input.size() - filled);
    if (n <= 0) return 1;
    filled += static_cast<std::size_t>(n);
  }
  std::array<std::uint8_t, 16> iv;
  for (std::size_t i = 0; i < 16; ++i) iv[i] = key[15 - i];
  std::array<std::uint8_t, 64> out{};
  int updated = 0;
  int finished = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_sm4_cbc(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, 16);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
  EVP_CipherUpdate(ctx, out.data(), &updated, input.data(), static_cast<int>(input.size()));
  EVP_CipherFinal(ctx, out.data() + updated, &finished);
  EVP_CIPHER_CTX_free(ctx);
  return write(STDOUT_FILENO, out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
}
