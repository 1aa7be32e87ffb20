#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include "util/crypto.h"

namespace flagcheck {
namespace {

// Runs in a process of its own, with a configuration that loads no provider:
// nothing has fetched an algorithm yet, so this load is the default
// provider's only activation and unloading it leaves no SM4 at all.
TEST(EncryptInput, FailsWithTheErrorQueueWhenNoProviderOffersSm4) {
  init_crypto_once();
  OSSL_PROVIDER* provider = OSSL_PROVIDER_load(nullptr, "default");
  ASSERT_NE(provider, nullptr);
  ASSERT_EQ(OSSL_PROVIDER_unload(provider), 1);
  ASSERT_EQ(OSSL_PROVIDER_available(nullptr, "default"), 0);

  auto without = encrypt_input(Bytes(48, 0), Bytes(16, 1));
  provider = OSSL_PROVIDER_load(nullptr, "default");
  ASSERT_NE(provider, nullptr);

  ASSERT_FALSE(without);
  ASSERT_FALSE(without.error().entries.empty());
  EXPECT_EQ(without.error().entries.front().reason, "unsupported");
  EXPECT_NE(without.error().entries.front().data.value_or("").find("SM4-CBC"), std::string::npos);
  EXPECT_EQ(ERR_peek_error(), 0u);

  auto restored = encrypt_input(Bytes(48, 0), Bytes(16, 1));
  EXPECT_TRUE(restored) << render(restored.error());
}

}  // namespace
}  // namespace flagcheck
