// What the key derivation costs, against two floors: the same OpenSSL call
// sequence as a bare loop, and the low-level SHA-512 functions, which skip the
// per-call algorithm fetch of the EVP interface.

// SHA512_Init and friends are deprecated in OpenSSL 3; they are the floor.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>

#include "util/crypto.h"
#include "util/puzzle_data.h"

namespace flagcheck {
namespace {

void fold_into(const std::uint8_t* digest, std::array<std::uint8_t, 16>& work) {
  for (std::size_t i = 0; i < work.size(); ++i)
    work[i] = static_cast<std::uint8_t>(digest[4 * i] ^ digest[4 * i + 1] ^ digest[4 * i + 2] ^ digest[4 * i + 3]);
}

void BM_DeriveKey(benchmark::State& state) {
  const auto iterations = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    auto key = derive_key(bytes_of(kSeedText), iterations);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * iterations);
}
BENCHMARK(BM_DeriveKey)->Arg(kIterationCount)->Arg(1)->Unit(benchmark::kMicrosecond);

// The calls derive_key must make, with nothing of the program around them.
void BM_BareEvpChain(benchmark::State& state) {
  init_crypto_once();
  std::array<std::uint8_t, 16> work{};
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx, EVP_sha512(), nullptr);
    EVP_DigestUpdate(ctx, work.data(), work.size());
    EVP_DigestFinal_ex(ctx, digest.data(), &length);
    EVP_MD_CTX_free(ctx);
    fold_into(digest.data(), work);
    benchmark::DoNotOptimize(work);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareEvpChain);

// The hardware floor: SHA-512 over 16 bytes with no context allocation or fetch.
void BM_Sha512BlockFunctions(benchmark::State& state) {
  std::array<std::uint8_t, 16> work{};
  std::array<std::uint8_t, SHA512_DIGEST_LENGTH> digest{};
  for (auto _ : state) {
    SHA512_CTX ctx;
    SHA512_Init(&ctx);
    SHA512_Update(&ctx, work.data(), work.size());
    SHA512_Final(digest.data(), &ctx);
    fold_into(digest.data(), work);
    benchmark::DoNotOptimize(work);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sha512BlockFunctions);

void BM_EncryptInput(benchmark::State& state) {
  const Bytes key(16, 0x5A);
  for (auto _ : state) {
    auto ciphertext = encrypt_input(Bytes(48, 0x41), key);
    benchmark::DoNotOptimize(ciphertext);
  }
}
BENCHMARK(BM_EncryptInput);

}  // namespace
}  // namespace flagcheck
