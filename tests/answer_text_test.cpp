/*
 * Checks encode_answer with the derived key and the answer kept in the test data: the unchanged
 * answer must pass, and a change to any one byte must fail. A last test covers input of the wrong
 * length.
 */
#include "util/answer_text.h"

#include <gtest/gtest.h>

#include "answer_file.h"
#include "util/crypto.h"
#include "util/expected_text.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

namespace flagcheck {
namespace {

// Derived on first use and shared by the tests after that. ASSERT_TRUE cannot be used in a
// function that returns a value, so a failure is recorded and the caller still gets a key.
const Bytes& key() {
  static const Bytes derived = [] {
    auto key = derive_key(bytes_of(kSeedText));
    EXPECT_TRUE(key) << render(key.error());
    return key ? *key : Bytes(kKeyLength, 0);
  }();
  return derived;
}

Bytes committed_answer() {
  auto answer = read_answer_file(u8"" FLAGCHECK_TEST_DATA "/answer.txt");
  EXPECT_TRUE(answer) << answer.error();
  return answer ? answer->input : Bytes(kInputLength, 0);
}

TEST(EncodeAnswer, TheCommittedAnswersTextPassesTheCheck) {
  auto text = encode_answer(committed_answer(), key());
  ASSERT_TRUE(text) << render(text.error());
  EXPECT_TRUE(text->check());
  EXPECT_EQ(decode_utf8(text->utf8()).size(), kExpectedLength);
}

// CBC carries a change forward only: a change near the end alters only the
// last characters, which the check must compare as well as the first.
TEST(EncodeAnswer, AnyOneByteChangeFailsTheCheck) {
  const Bytes answer = committed_answer();
  auto accepted = encode_answer(answer, key());
  ASSERT_TRUE(accepted) << render(accepted.error());
  for (std::size_t i = 0; i < kInputLength; ++i) {
    Bytes changed = answer;
    // Flipping a bit guarantees that the byte differs, whatever it was.
    changed[i] ^= 0x01;
    auto text = encode_answer(changed, key());
    ASSERT_TRUE(text) << render(text.error());
    EXPECT_FALSE(text->check()) << "byte " << i + 1 << " changed";
    EXPECT_NE(text->utf8(), accepted->utf8()) << "byte " << i + 1 << " changed";
  }
}

TEST(EncodeAnswerDeathTest, InputOfAnotherLengthIsFatal) {
  // The pattern leaves the source line open, so edits to answer_text.cpp do not break it.
  EXPECT_EXIT(static_cast<void>(encode_answer(Bytes(kInputLength - 1, 'A'), key())), testing::ExitedWithCode(101),
              "answer_text.cpp:.*: the input to check is not 48 bytes long");
}

}  // namespace
}  // namespace flagcheck
