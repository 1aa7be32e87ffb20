// flagcheck-seal: writes the puzzle data that makes flagcheck accept one answer.
//
//   flagcheck-seal ANSWER_FILE DATA_SOURCE
//
// ANSWER_FILE holds the answer as a player types it: 48 printable ASCII
// characters, with or without a line end after them (or, for a puzzle that
// no Windows console player will type, 47 and LF). DATA_SOURCE (src/util/puzzle_data.cpp) is rewritten with
// the same seed and round count, a new random remap table and the expected
// text sealed for the answer. The answer itself is written nowhere.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "seal.h"
#include "util/crypto.h"
#include "util/emoji_text.h"
#include "util/puzzle_data.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "flagcheck-seal: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace flagcheck;
  if (argc != 3) return fail("usage: flagcheck-seal ANSWER_FILE DATA_SOURCE");
  const std::filesystem::path answer_path = argv[1];
  const std::filesystem::path source_path = argv[2];

  std::ifstream answer_file(answer_path, std::ios::binary);
  if (!answer_file) return fail("cannot read " + answer_path.string());
  Bytes file{std::istreambuf_iterator<char>(answer_file), std::istreambuf_iterator<char>()};
  auto answer = validate_answer(file);
  if (!answer)
    return fail(answer_path.string() + " " + answer.error() +
                ": the answer must be 48 printable ASCII characters");
  if (answer->needs_lf_enter)
    std::fprintf(stderr,
                 "flagcheck-seal: warning: %s is 47 characters and LF; in a Windows console Enter sends CR LF, "
                 "so players there cannot type it\n",
                 answer_path.string().c_str());

  auto key = derive_key(bytes_of(kSeedText));
  if (!key) return fail("key derivation failed: " + render(key.error()));
  auto ciphertext = encrypt_input(std::move(answer->input), *key);
  if (!ciphertext) return fail("encryption failed: " + render(ciphertext.error()));
  EmojiText target = encode_emoji(std::move(*ciphertext));

  auto table = random_remap_table();
  std::string source = puzzle_data_source(kSeedText, kIterationCount, table, seal_expected_text(target, table));

  // Write beside the target and rename, so a failure never leaves half a file.
  std::filesystem::path temporary = source_path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) return fail("cannot write " + temporary.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, source_path, error);
  if (error) return fail("cannot replace " + source_path.string() + ": " + error.message());
  std::printf("sealed %s into %s; rebuild flagcheck\n", answer_path.string().c_str(), source_path.string().c_str());
  return 0;
}
