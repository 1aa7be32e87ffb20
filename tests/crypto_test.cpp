/*
 * Checks the crypto helpers against fixed expectations: the XOR fold, the iterated key derivation,
 * SM4-CBC encryption and the emptying of OpenSSL's error queue. Known answers are written as hex
 * and go through from_hex before they are compared. A helper hands back either its value or a
 * CryptoError, which the tests render into the failure message where a value was wanted. OpenSSL
 * keeps its error queue per thread, so an entry left behind by one test could turn up in
 * another's.
 */
#include "util/crypto.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evperr.h>

#include <array>
#include <string>


namespace flagcheck {
namespace {

Bytes from_hex(std::string_view hex) {
  Bytes bytes;
  // Two digits make one byte, so "4baf" gives 4B AF. A last digit without a partner is dropped,
  // and std::stoi throws on a pair that does not start with a hex digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

TEST(XorFold, FoldsTheRawBytesOfAGroup) {
  struct Case {
    std::array<std::uint8_t, 4> group;
    std::uint8_t folded;
  };
  // Equal bytes cancel in pairs, which is why four times AB gives 0. In the last case 12^34 is 26,
  // 26^56 is 70 and 70^78 is 08.
  for (const Case& c : {Case{{0x01, 0x02, 0x04, 0x08}, 0x0F}, Case{{0xAB, 0xAB, 0xAB, 0xAB}, 0x00},
                        Case{{0xFF, 0x00, 0x00, 0x00}, 0xFF}, Case{{0x12, 0x34, 0x56, 0x78}, 0x08}}) {
    EXPECT_EQ(xor_fold(c.group), c.folded);
  }
}

// Known answers from an independent model: Python's hashlib SHA-512, each
// digest folded by XOR of its 4-byte groups, starting from the seed "🔑".
TEST(DeriveKey, MatchesAnIndependentModelOfTheChain) {
  struct Case {
    std::int32_t iterations;
    const char* key;
  };
  // A 64-byte digest folded four bytes to one leaves 16 bytes, hence 32 hex digits a key.
  for (const Case& c : {Case{1, "4bafa0b9d9fae1b313001b32cf0c6954"}, Case{2, "aa2212932d5c482d5aad976a029c23ab"},
                        Case{100000, "75c161475c127c2510a7425113a8a5dd"}}) {
    auto key = derive_key(bytes_of("🔑"), c.iterations);
    ASSERT_TRUE(key) << render(key.error());
    EXPECT_EQ(*key, from_hex(c.key)) << c.iterations << " iterations";
  }
}

// Known answer from `openssl enc -sm4-cbc -K 000102...0f -iv 0f0e...00` over
// the bytes 00..2f: the IV is the key reversed, the padding a whole block.
TEST(EncryptInput, MatchesOpensslEncWithTheReversedKeyAsIv) {
  Bytes input(48);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i);
  const Bytes key = from_hex("000102030405060708090a0b0c0d0e0f");
  auto ciphertext = encrypt_input(input, key);
  ASSERT_TRUE(ciphertext) << render(ciphertext.error());
  EXPECT_EQ(*ciphertext, from_hex("139eb7bd4afb46b5e7204c5538aafea4d7a82deddcbab6f87bc7b4e3fdf4a319"
                                  "d6633f9214103a42ecdb62f019781002b42ea830307c5b7d628a51ca466838d0"));
}

TEST(EncryptInput, PadsEveryLengthToTheNextWholeBlock) {
  const Bytes key(16, 0x5A);
  // The lengths sit on both sides of the block boundaries: 15 bytes give 16 * (0 + 1) = 16, but 16
  // bytes give 32, as padding is added even to whole blocks.
  for (std::size_t length : {0u, 1u, 15u, 16u, 47u, 48u}) {
    auto ciphertext = encrypt_input(Bytes(length, 0), key);
    ASSERT_TRUE(ciphertext) << render(ciphertext.error());
    EXPECT_EQ(ciphertext->size(), 16 * (length / 16 + 1)) << length << " bytes";
  }
}

TEST(EncryptInput, ReportsAWrongKeyLengthAsACryptoError) {
  // A key that is too long comes back as an error, while one that is too short ends the process,
  // as the death test below expects.
  auto ciphertext = encrypt_input(Bytes(48, 0), Bytes(32, 1));
  ASSERT_FALSE(ciphertext);
  EXPECT_FALSE(ciphertext.error().entries.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A death test runs in a process of its own, which WASI cannot start.
#if GTEST_HAS_DEATH_TEST
TEST(EncryptInputDeathTest, AShortKeyIsFatal) {
  EXPECT_EXIT(static_cast<void>(encrypt_input(Bytes(48, 0), Bytes(15, 1))), testing::ExitedWithCode(101),
              "fatal: .*crypto.cpp:.*: the key is shorter");
}
#endif

TEST(CollectCryptoErrors, TakesEveryEntryInOrderAndEmptiesTheQueue) {
  init_crypto_once();
  // ERR_new opens an entry and the next two calls fill in the newest one, so each group of three
  // must keep its order.
  ERR_new();
  ERR_set_debug("raise.c", 42, "raise_first");
  ERR_set_error(ERR_LIB_EVP, EVP_R_UNSUPPORTED_CIPHER, "first %d", 1);
  ERR_new();
  ERR_set_debug("raise.c", 43, nullptr);
  // Number 7 of the user library has no registered text, and neither a function nor a format is
  // given, so these optional fields must come out empty rather than as empty strings.
  ERR_set_error(ERR_LIB_USER, 7, nullptr);

  CryptoError error = collect_crypto_errors();
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(error.entries.size(), 2u);

  const CryptoErrorEntry& first = error.entries[0];
  EXPECT_EQ(first.code, ERR_PACK(ERR_LIB_EVP, 0, EVP_R_UNSUPPORTED_CIPHER));
  EXPECT_EQ(first.library, "digital envelope routines");
  EXPECT_EQ(first.reason, "unsupported cipher");
  EXPECT_EQ(first.function, "raise_first");
  EXPECT_EQ(first.file, "raise.c");
  EXPECT_EQ(first.line, 42);
  EXPECT_EQ(first.data, "first 1");

  const CryptoErrorEntry& second = error.entries[1];
  EXPECT_EQ(second.code, ERR_PACK(ERR_LIB_USER, 0, 7));
  EXPECT_EQ(second.library, std::nullopt);
  EXPECT_EQ(second.function, std::nullopt);
  EXPECT_EQ(second.reason, std::nullopt);
  EXPECT_EQ(second.file, "raise.c");
  EXPECT_EQ(second.line, 43);
  EXPECT_EQ(second.data, std::nullopt);

  EXPECT_TRUE(collect_crypto_errors().entries.empty());
}

}  // namespace
}  // namespace flagcheck
