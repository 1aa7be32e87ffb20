// flagcheck-seal: writes the puzzle data that makes flagcheck accept one answer.
//
//   flagcheck-seal ANSWER_FILE DATA_SOURCE
//
// ANSWER_FILE holds the answer as a player types it: 48 printable ASCII
// characters, with or without a line end after them (or, for a puzzle that
// no Windows console player will type, 47 and LF). DATA_SOURCE
// (src/util/puzzle_data.cpp) is rewritten with the same seed and round
// count, a new random remap table and the expected text sealed for the
// answer. The answer itself is written nowhere.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "answer_file.h"
#include "seal.h"
#include "util/answer_text.h"
#include "util/crypto.h"
#include "util/puzzle_data.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "flagcheck-seal: %s\n", message.c_str());
  return 1;
}

// The file written beside DATA_SOURCE, removed unless it took its place.
class Replacement {
 public:
  explicit Replacement(std::filesystem::path path) : path_(std::move(path)) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    std::error_code ignored;
    if (!placed_) std::filesystem::remove(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  std::filesystem::path path_;
  bool placed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace flagcheck;
  constexpr const char* kUsage = "usage: flagcheck-seal ANSWER_FILE DATA_SOURCE";
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::printf("%s\n\nRewrites DATA_SOURCE (src/util/puzzle_data.cpp) so that flagcheck accepts the answer in\n"
                "ANSWER_FILE.\n",
                kUsage);
    return 0;
  }
  if (argc != 3) return fail(kUsage);
  const std::filesystem::path answer_path = argv[1];
  const std::filesystem::path source_path = argv[2];

  auto answer = read_answer_file(answer_path);
  if (!answer) return fail(answer.error());
  // The data source is replaced by renaming a new file over it, which would
  // turn a link or a device into a plain file.
  std::error_code error;
  const auto source_status = std::filesystem::symlink_status(source_path, error);
  if (error) return fail("cannot replace " + source_path.string() + ": " + error.message());
  if (!std::filesystem::is_regular_file(source_status)) return fail(source_path.string() + " is not a regular file");
  // A slip of the second argument must not turn some other file into C++.
  std::string start(kPuzzleDataMark.size(), '\0');
  std::ifstream existing(source_path, std::ios::binary);
  if (!existing.read(start.data(), static_cast<std::streamsize>(start.size())) || start != kPuzzleDataMark)
    return fail(source_path.string() + " is not puzzle data that flagcheck-seal wrote (src/util/puzzle_data.cpp)");
  std::filesystem::path temporary = source_path;
  temporary += ".new";
  if (std::filesystem::exists(std::filesystem::symlink_status(temporary, error)))
    return fail(temporary.string() + " is in the way");
  if (answer->needs_lf_enter)
    std::fprintf(stderr,
                 "flagcheck-seal: warning: %s is 47 characters and LF; in a Windows console Enter sends CR LF, "
                 "so players there cannot type it\n",
                 answer_path.string().c_str());

  auto key = derive_key(bytes_of(kSeedText));
  if (!key) return fail("key derivation failed: " + render(key.error()));
  auto text = encode_answer(std::move(answer->input), *key);
  if (!text) return fail("encryption failed: " + render(text.error()));

  auto table = random_remap_table();
  std::string source =
      puzzle_data_source(kSeedText, kIterationCount, table, seal_expected_text(text->utf8(), table));

  // Written beside the target and renamed, so a failure never leaves half a file.
  Replacement replacement(temporary);
  {
    std::ofstream out(replacement.path(), std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) return fail("cannot write " + replacement.path().string());
  }
  std::filesystem::rename(replacement.path(), source_path, error);
  if (error) return fail("cannot replace " + source_path.string() + ": " + error.message());
  replacement.placed();
  std::printf("sealed %s into %s; rebuild flagcheck\n", answer_path.string().c_str(), source_path.string().c_str());
  return 0;
}
