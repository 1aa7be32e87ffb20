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
  auto answer = validate_answer(bytes_of(read_file(FLAGCHECK_TEST_DATA "/answer.txt")));
  EXPECT_TRUE(answer) << answer.error();
  return answer ? answer->input : Bytes{};
}

EmojiText encoded_answer() {
  auto key = derive_key(bytes_of(kSeedText));
  EXPECT_TRUE(key);
  auto ciphertext = encrypt_input(committed_answer(), *key);
  EXPECT_TRUE(ciphertext);
  return encode_emoji(std::move(*ciphertext));
}

TEST(ValidateAnswer, AcceptsOnlyWhatAPlayerTypesAndSendsWithEnter) {
  const std::string typed(48, 'a');
  const std::string bounds = " ~" + typed.substr(2);
  enum Verdict { refused, any_terminal, lf_enter_only };
  struct Case {
    std::string file;
    Verdict verdict;
    std::string input;  // what the checker is to read, when accepted
  };
  for (const Case& c : {
           Case{typed, any_terminal, typed},
           Case{bounds + "\n", any_terminal, bounds},
           Case{bounds.substr(1) + "\n", lf_enter_only, bounds.substr(1) + "\n"},
           Case{typed.substr(1), refused, ""},
           Case{typed + "a", refused, ""},
           Case{typed + "\n\n", refused, ""},
           Case{typed + "\r\n", refused, ""},
           Case{typed.substr(2) + "\r\n", refused, ""},
           Case{typed.substr(1) + "\r", refused, ""},
           Case{typed.substr(1) + "\x7f", refused, ""},
           Case{std::string(47, 'a').replace(0, 1, "\x7f") + "\n", refused, ""},
           Case{typed.substr(1) + "\x1f", refused, ""},
           Case{typed.substr(2) + "\xc3\xa9", refused, ""},
           Case{typed.substr(2) + "\t\n", refused, ""},
           Case{"", refused, ""},
       }) {
    auto answer = validate_answer(bytes_of(c.file));
    ASSERT_EQ(answer.has_value(), c.verdict != refused) << '"' << c.file << '"';
    if (!answer) continue;
    EXPECT_EQ(std::string(answer->input.begin(), answer->input.end()), c.input);
    EXPECT_EQ(answer->needs_lf_enter, c.verdict == lf_enter_only) << '"' << c.file << '"';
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
  auto answer = validate_answer(bytes_of(read_file(FLAGCHECK_TEST_DATA "/answer.txt")));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_FALSE(answer->needs_lf_enter) << "a Windows console cannot type the sample answer";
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
