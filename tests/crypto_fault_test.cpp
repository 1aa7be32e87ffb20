// Makes each OpenSSL call that key derivation and encryption check fail once,
// through the linker's --wrap, and checks what comes back and that nothing
// else of the library was called between the failure and the reading of its
// error queue. Under the asan preset, LeakSanitizer also proves that the
// failure path released everything.

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <string>
#include <string_view>
#include <vector>

#include "util/answer_text.h"
#include "util/crypto.h"

namespace {

// The call to fail: the `call`-th call of `function`, counting from 1.
struct Injection {
  // At its default it matches no wrapped name, so every call goes through to the library.
  std::string_view function;
  int call = 0;
  int seen = 0;
  bool failed = false;     // the call has failed
  bool collected = false;  // and the error queue has been read since
  // Names of the watched calls made after the failure and before the error queue was read; the
  // tests expect none.
  std::vector<std::string> calls_in_between;
};

// Global because the C wrappers below have no other way to reach a test's state. Each test that
// sets a fault has to clear it again.
Injection injection;
// Kept outside Injection so that resetting the fault does not clear it: it counts over the whole
// process.
int init_calls = 0;

// Every wrapped call passes here first: a call between the failure and the
// reading of the error queue means the code carried on after a failure.
bool fail_here(const char* function) {
  if (injection.failed && !injection.collected) injection.calls_in_between.emplace_back(function);
  // The name is compared first, so seen counts calls of the chosen function only. With call = 2,
  // the first call raises seen to 1 and passes, the second fails, and a third would make it 3 and
  // pass again.
  if (function != injection.function || ++injection.seen != injection.call) return false;
  injection.failed = true;
  // Builds one queue entry as the library itself would. The call number goes in as the line, which
  // lets the test recognise the entry when it comes back.
  ERR_new();
  ERR_set_debug("injected.c", injection.call, function);
  ERR_set_error(ERR_LIB_USER, 1, "injected into %s", function);
  return true;
}

}  // namespace

extern "C" {

// With --wrap=f the linker sends calls of f to __wrap_f and binds __real_f to the library's own f.
// The names must match exactly, hence the C linkage.
int __real_OPENSSL_init_ssl(uint64_t opts, const OPENSSL_INIT_SETTINGS* settings);
EVP_MD_CTX* __real_EVP_MD_CTX_new();
int __real_EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* engine);
int __real_EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count);
int __real_EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size);
EVP_CIPHER_CTX* __real_EVP_CIPHER_CTX_new();
int __real_EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, ENGINE* engine, const unsigned char* key,
                              const unsigned char* iv);
int __real_EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, int length);
int __real_EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* out_length, const unsigned char* in,
                            int in_length);
int __real_EVP_CipherFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* out_length);
void __real_EVP_MD_CTX_free(EVP_MD_CTX* ctx);
void __real_EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx);
int __real_EVP_CIPHER_get_block_size(const EVP_CIPHER* cipher);
unsigned long __real_ERR_get_error_all(const char** file, int* line, const char** function, const char** data,
                                       int* flags);

// Counted without going through fail_here, so it can neither fail nor show up as a call after a
// failure.
int __wrap_OPENSSL_init_ssl(uint64_t opts, const OPENSSL_INIT_SETTINGS* settings) {
  ++init_calls;
  return __real_OPENSSL_init_ssl(opts, settings);
}
// On an injected failure a wrapper skips the real call and returns the library's failure value:
// null from the functions that create a context, 0 from the others.
EVP_MD_CTX* __wrap_EVP_MD_CTX_new() { return fail_here("EVP_MD_CTX_new") ? nullptr : __real_EVP_MD_CTX_new(); }
int __wrap_EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* engine) {
  return fail_here("EVP_DigestInit_ex") ? 0 : __real_EVP_DigestInit_ex(ctx, type, engine);
}
int __wrap_EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return fail_here("EVP_DigestUpdate") ? 0 : __real_EVP_DigestUpdate(ctx, data, count);
}
int __wrap_EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  return fail_here("EVP_DigestFinal_ex") ? 0 : __real_EVP_DigestFinal_ex(ctx, md, size);
}
EVP_CIPHER_CTX* __wrap_EVP_CIPHER_CTX_new() {
  return fail_here("EVP_CIPHER_CTX_new") ? nullptr : __real_EVP_CIPHER_CTX_new();
}
int __wrap_EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, ENGINE* engine, const unsigned char* key,
                              const unsigned char* iv) {
  return fail_here("EVP_EncryptInit_ex") ? 0 : __real_EVP_EncryptInit_ex(ctx, type, engine, key, iv);
}
int __wrap_EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, int length) {
  return fail_here("EVP_CIPHER_CTX_set_key_length") ? 0 : __real_EVP_CIPHER_CTX_set_key_length(ctx, length);
}
int __wrap_EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* out_length, const unsigned char* in,
                            int in_length) {
  return fail_here("EVP_CipherUpdate") ? 0 : __real_EVP_CipherUpdate(ctx, out, out_length, in, in_length);
}
int __wrap_EVP_CipherFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* out_length) {
  return fail_here("EVP_CipherFinal") ? 0 : __real_EVP_CipherFinal(ctx, out, out_length);
}
// Never failed, only watched.
void __wrap_EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  // The result is dropped, so the real free runs in every case. Only a free made before the queue
  // was read is recorded.
  fail_here("EVP_MD_CTX_free");
  __real_EVP_MD_CTX_free(ctx);
}
void __wrap_EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  fail_here("EVP_CIPHER_CTX_free");
  __real_EVP_CIPHER_CTX_free(ctx);
}
int __wrap_EVP_CIPHER_get_block_size(const EVP_CIPHER* cipher) {
  fail_here("EVP_CIPHER_get_block_size");
  return __real_EVP_CIPHER_get_block_size(cipher);
}
unsigned long __wrap_ERR_get_error_all(const char** file, int* line, const char** function, const char** data,
                                       int* flags) {
  // From here on calls are no longer recorded, so contexts may be freed once reading the queue has
  // begun.
  if (injection.failed) injection.collected = true;
  return __real_ERR_get_error_all(file, line, function, data, flags);
}

}  // extern "C"

namespace flagcheck {
namespace {

enum class Operation { derive_key, encrypt_input };

struct Fault {
  const char* name;
  Operation operation;
  const char* function;
  int call;
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

std::expected<Bytes, CryptoError> perform(Operation operation) {
  // Three rounds, so that a fault can be placed in the first, a middle or the last one.
  if (operation == Operation::derive_key) return derive_key(bytes_of("seed"), 3);
  return encrypt_input(Bytes(48, 0x42), Bytes(16, 0x17));
}

class CryptoFault : public testing::TestWithParam<Fault> {
 protected:
  // Runs even when an ASSERT has left the test early, so a fault cannot reach the next test.
  void TearDown() override { injection = {}; }
};

TEST_P(CryptoFault, ReturnsTheRaisedEntryAndNothingElse) {
  const Fault& fault = GetParam();
  injection = {};
  injection.function = fault.function;
  injection.call = fault.call;
  auto result = perform(fault.operation);

  // A smaller number means the fault was never triggered; a larger one means the function was
  // called again after failing.
  ASSERT_EQ(injection.seen, fault.call) << "the call was never reached";
  ASSERT_FALSE(result) << "a result came back despite the failure";
  EXPECT_TRUE(injection.collected) << "the error queue was never read";
  EXPECT_EQ(injection.calls_in_between, std::vector<std::string>{}) << "library calls after the failure";
  // Exactly one entry also shows that no older entry was picked up, and makes front() below valid.
  ASSERT_EQ(result.error().entries.size(), 1u);
  const CryptoErrorEntry& entry = result.error().entries.front();
  EXPECT_EQ(entry.function, fault.function);
  EXPECT_EQ(entry.file, "injected.c");
  EXPECT_EQ(entry.line, fault.call);
  EXPECT_EQ(entry.data, std::string("injected into ") + fault.function);
  // ERR_peek_error looks without removing. An entry left behind would turn up in the report of
  // some later failure.
  EXPECT_EQ(ERR_peek_error(), 0u) << "the error queue was left with entries";

  // With the fault cleared, the same operation has to work, which shows that the failure left
  // nothing behind that blocks it.
  injection = {};
  EXPECT_TRUE(perform(fault.operation)) << "a later call still fails";
}

// The last value of each Fault is the number of the call to fail. EVP_EncryptInit_ex is listed
// twice because its first call, which chooses the cipher, and its second, which sets key and IV,
// are checked separately.
INSTANTIATE_TEST_SUITE_P(
    EveryCheckedCall, CryptoFault,
    testing::Values(Fault{"DigestContextFirstRound", Operation::derive_key, "EVP_MD_CTX_new", 1},
                    Fault{"DigestInitSecondRound", Operation::derive_key, "EVP_DigestInit_ex", 2},
                    Fault{"DigestUpdateLastRound", Operation::derive_key, "EVP_DigestUpdate", 3},
                    Fault{"DigestFinalSecondRound", Operation::derive_key, "EVP_DigestFinal_ex", 2},
                    Fault{"CipherContext", Operation::encrypt_input, "EVP_CIPHER_CTX_new", 1},
                    Fault{"CipherChoice", Operation::encrypt_input, "EVP_EncryptInit_ex", 1},
                    Fault{"KeyLength", Operation::encrypt_input, "EVP_CIPHER_CTX_set_key_length", 1},
                    Fault{"KeyAndIv", Operation::encrypt_input, "EVP_EncryptInit_ex", 2},
                    Fault{"CipherUpdate", Operation::encrypt_input, "EVP_CipherUpdate", 1},
                    Fault{"CipherFinal", Operation::encrypt_input, "EVP_CipherFinal", 1}),
    [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// The run's way to its line hands an encryption failure on as it came.
TEST(EncodeAnswerFault, GivesTheEncryptionsError) {
  // A plain TEST has no fixture to clear the fault, so it is reset both here and at the end.
  injection = {};
  injection.function = "EVP_CipherUpdate";
  injection.call = 1;
  auto text = encode_answer(Bytes(kInputLength, 0x42), Bytes(kKeyLength, 0x17));
  ASSERT_FALSE(text) << "a line came back despite the failure";
  ASSERT_EQ(text.error().entries.size(), 1u);
  EXPECT_EQ(text.error().entries.front().function, "EVP_CipherUpdate");
  injection = {};
}

// The count covers the whole process, so it must be 1 whether this test runs alone or after others
// that have already used the library.
TEST(InitCryptoOnce, InitialisesTheLibraryOncePerProcess) {
  ASSERT_TRUE(derive_key(bytes_of("seed"), 5));
  ASSERT_TRUE(encrypt_input(Bytes(48, 0), Bytes(16, 1)));
  collect_crypto_errors();
  init_crypto_once();
  EXPECT_EQ(init_calls, 1);
}

}  // namespace
}  // namespace flagcheck
