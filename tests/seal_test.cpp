#include "seal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "answer_file.h"
#include "util/answer_check.h"
#include "util/crypto.h"
#include "util/expected_text.h"
#include "util/puzzle_data.h"

namespace flagcheck {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes committed_answer() {
  auto answer = read_answer_file(FLAGCHECK_TEST_DATA "/answer.txt");
  EXPECT_TRUE(answer) << answer.error();
  return answer ? answer->input : Bytes{};
}

CheckedAnswer checked_answer() {
  auto key = derive_key(bytes_of(kSeedText));
  EXPECT_TRUE(key);
  auto checked = check_answer(committed_answer(), *key);
  EXPECT_TRUE(checked);
  return *std::move(checked);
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

  CheckedAnswer answer = checked_answer();
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(seal_expected_text(answer.text.utf8(), kRemapTable), kExpectedText);
  EXPECT_EQ(puzzle_data_source(kSeedText, kIterationCount, kRemapTable, kExpectedText),
            read_file(FLAGCHECK_SOURCE_DIR "/src/util/puzzle_data.cpp"));
}

}  // namespace
}  // namespace flagcheck
