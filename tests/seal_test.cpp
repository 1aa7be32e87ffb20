#include "seal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "answer_file.h"
#include "util/answer_text.h"
#include "util/crypto.h"
#include "util/expected_text.h"
#include "util/puzzle_data.h"
#include "util/utf8.h"

namespace flagcheck {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes committed_answer() {
  auto answer = read_answer_file(u8"" FLAGCHECK_TEST_DATA "/answer.txt");
  EXPECT_TRUE(answer) << answer.error();
  return answer ? answer->input : Bytes{};
}

EmojiText committed_answer_text() {
  auto key = derive_key(bytes_of(kSeedText));
  EXPECT_TRUE(key);
  auto text = encode_answer(committed_answer(), *key);
  EXPECT_TRUE(text);
  return *std::move(text);
}

std::array<std::uint8_t, 64> identity_table() {
  std::array<std::uint8_t, 64> table;
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  return table;
}

std::u32string steps(ExpectedTextScrambler& scrambler, std::size_t count) {
  std::u32string yielded;
  for (std::size_t i = 0; i < count; ++i) yielded += scrambler.next().value_or(U'?');
  return yielded;
}

TEST(RandomRemapTable, IsAPermutation) {
  auto table = random_remap_table();
  std::sort(table.begin(), table.end());
  for (std::size_t v = 0; v < table.size(); ++v) EXPECT_EQ(table[v], v);
}

TEST(CommittedPuzzleData, IsWhatTheSealWritesForTheCommittedAnswer) {
  auto sorted = kRemapTable;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t v = 0; v < sorted.size(); ++v) ASSERT_EQ(sorted[v], v) << "kRemapTable is no permutation";

  EmojiText answer = committed_answer_text();
  EXPECT_TRUE(answer.check());
  EXPECT_EQ(seal_expected_text(answer.utf8(), kRemapTable), kExpectedText);
  EXPECT_EQ(puzzle_data_source(kSeedText, kIterationCount, kRemapTable, kExpectedText),
            read_file(u8"" FLAGCHECK_SOURCE_DIR "/src/util/puzzle_data.cpp"));
}

// The program reads the table and the expected text where the block holds
// them, between its marks, not from copies elsewhere: so writing another
// block over a built file's changes what the run compares.
TEST(CommittedPuzzleData, IsReadFromBetweenTheMarks) {
  const auto* table = kRemapTable.data();
  const auto* text = reinterpret_cast<const std::uint8_t*>(kExpectedText.data());
  EXPECT_TRUE(std::equal(kBlockOpening.begin(), kBlockOpening.end(), table - kBlockOpening.size()));
  EXPECT_EQ(text, table + kRemapTable.size());
  // The literal's NUL lies between the text and the closing mark.
  EXPECT_TRUE(std::equal(kBlockClosing.begin(), kBlockClosing.end(), text + kExpectedText.size() + 1));
  EXPECT_EQ(kExpectedText.size(), kExpectedLength * 4);
}

// Sealing then unfolding gives the target back, under any table; and what
// is stored is never the target itself. The tables are shuffled from fixed
// seeds, so that a failure comes back the same.
TEST(SealExpectedText, UnfoldsIntoTheTargetAndIsNeverTheTarget) {
  Bytes ciphertext(64);
  std::iota(ciphertext.begin(), ciphertext.end(), std::uint8_t{0xA7});
  const std::vector<std::u32string> targets = {
      std::u32string(kExpectedLength, kEmojiBase),
      std::u32string(kExpectedLength, kEmojiBase + 0x3F),
      decode_utf8(encode_emoji(ciphertext).utf8()),
  };
  std::mt19937 shuffle_source(20261216);
  for (int round = 0; round < 64; ++round) {
    auto table = identity_table();
    if (round > 0) std::shuffle(table.begin(), table.end(), shuffle_source);
    for (const std::u32string& target : targets) {
      const std::string stored = seal_expected_text(encode_utf8(target), table);
      EXPECT_NE(decode_utf8(stored), target) << "round " << round;
      ExpectedTextScrambler scrambler{stored, table};
      EXPECT_EQ(steps(scrambler, kExpectedLength), target) << "round " << round;
      EXPECT_EQ(scrambler.next(), std::nullopt) << "round " << round;
    }
  }
}

TEST(SealExpectedText, SealsOnlyTheCharactersThatTheCheckCompares) {
  const auto identity = identity_table();
  const std::u32string longer(kExpectedLength + 4, kEmojiBase);
  EXPECT_EQ(decode_utf8(seal_expected_text(encode_utf8(longer), identity)).size(), kExpectedLength);
}

}  // namespace
}  // namespace flagcheck
