#include "seal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "util/crypto.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

namespace flagcheck {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes committed_answer() {
  std::string answer = read_file(FLAGCHECK_TEST_DATA "/answer.txt");
  return {answer.begin(), answer.end()};
}

EmojiText encoded_answer() {
  auto key = derive_key(bytes_of(kSeedText));
  EXPECT_TRUE(key);
  auto ciphertext = encrypt_input(committed_answer(), *key);
  EXPECT_TRUE(ciphertext);
  return encode_emoji(std::move(*ciphertext));
}

TEST(ValidateAnswer, AcceptsOnlyWhatAPlayerTypesAndSendsWithEnter) {
  const std::string typed(47, 'a');
  struct Case {
    std::string answer;
    bool valid;
  };
  for (const Case& c : {Case{typed + "\n", true}, Case{" ~" + typed.substr(2) + "\n", true},
                        Case{typed, false}, Case{typed + "a\n", false}, Case{typed.substr(1) + "\r\n", false},
                        Case{typed + "\r", false}, Case{typed.substr(1) + "\xc3\xa9\n", false},
                        Case{typed.substr(1) + "\t\n", false}, Case{"", false}}) {
    EXPECT_EQ(validate_answer(bytes_of(c.answer)).has_value(), c.valid) << '"' << c.answer << '"';
  }
}

TEST(RandomRemapTable, IsAPermutation) {
  auto table = random_remap_table();
  std::sort(table.begin(), table.end());
  for (std::size_t v = 0; v < table.size(); ++v) EXPECT_EQ(table[v], v);
}

TEST(SealExpectedText, UnfoldsBackIntoTheTargetUnderAnyTable) {
  EmojiText target = encode_emoji(Bytes(64, 0xA7));
  for (int round = 0; round < 3; ++round) {
    auto table = random_remap_table();
    ExpectedTextScrambler scrambler{seal_expected_text(target, table), table};
    std::u32string unfolded;
    for (std::size_t i = 0; i < kExpectedLength; ++i) unfolded += scrambler.next().value_or(U'?');
    EXPECT_EQ(unfolded, decode_utf8(target.utf8()));
  }
}

TEST(CommittedPuzzleData, IsWhatTheSealWritesForTheCommittedAnswer) {
  ASSERT_TRUE(validate_answer(committed_answer()));
  auto sorted = kRemapTable;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t v = 0; v < sorted.size(); ++v) ASSERT_EQ(sorted[v], v) << "kRemapTable is no permutation";

  EmojiText target = encoded_answer();
  EXPECT_TRUE(target.check());
  EXPECT_EQ(seal_expected_text(target, kRemapTable), kExpectedText);
  EXPECT_EQ(puzzle_data_source(kSeedText, kIterationCount, kRemapTable, kExpectedText),
            read_file(FLAGCHECK_SOURCE_DIR "/src/util/puzzle_data.cpp"));
}

}  // namespace
}  // namespace flagcheck
