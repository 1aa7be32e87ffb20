/*
 * Runs read_answer_file on real files in a temporary directory made afresh for each test. One test
 * takes its cases from a data file, the other passes paths that name no regular file. Both compare
 * whole error messages, so a change of wording in the reader has to be made here too.
 */
#include "answer_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace flagcheck {
namespace {

class ReadAnswerFile : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("answer_file_test." + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "." +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed before TearDown may have left files here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& contents) {
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the contents are in the file before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << contents;
    return dir_ / name;
  }

  std::filesystem::path dir_;
};

// The bytes that the pieces of a case stand for (answer_file_cases.txt says
// how they are written).
std::string bytes_of_pieces(const std::string& pieces) {
  std::istringstream in(pieces);
  std::string bytes;
  for (std::string piece; in >> piece;) {
    // For "a*47" the star is at 1, which gives base "a" and count 47. Without a star, substr takes
    // the whole piece and the count is 1.
    const std::size_t star = piece.find('*');
    const std::string base = piece.substr(0, star);
    const std::size_t count = star == std::string::npos ? 1 : std::stoul(piece.substr(star + 1));
    char byte = base[0];
    if (base == "LF") byte = '\n';
    if (base == "CR") byte = '\r';
    if (base.starts_with("0x")) byte = static_cast<char>(std::stoul(base.substr(2), nullptr, 16));
    EXPECT_TRUE(base.size() == 1 || base == "LF" || base == "CR" || base.starts_with("0x")) << piece;
    bytes.append(count, byte);
  }
  return bytes;
}

TEST_F(ReadAnswerFile, AcceptsOrRefusesEachCaseAsTheHandOutDoes) {
  std::ifstream cases(FLAGCHECK_TEST_DATA "/answer_file_cases.txt");
  ASSERT_TRUE(cases);
  bool any = false;
  for (std::string line; std::getline(cases, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    any = true;
    const std::size_t bar = line.find('|');
    const std::string pieces = line.substr(0, bar);
    // Skips the bar and the one character after it.
    const std::string outcome = line.substr(bar + 2);
    const std::string file = bytes_of_pieces(pieces);
    const auto path = write("answer", file);
    auto answer = read_answer_file(path);
    if (outcome.starts_with("accepted")) {
      ASSERT_TRUE(answer) << pieces << ": " << answer.error();
      // A player's 48 bytes: with 47 characters, the LF after them too;
      // never the byte order mark before them.
      const std::string typed = file.starts_with("\xef\xbb\xbf") ? file.substr(3) : file;
      EXPECT_EQ(std::string(answer->input.begin(), answer->input.end()), typed.substr(0, 48)) << pieces;
      EXPECT_EQ(answer->needs_lf_enter, outcome == "accepted for LF Enter only") << pieces;
    } else {
      ASSERT_FALSE(answer) << pieces;
      // The case file leaves the path out of the message, since the directory is chosen at run
      // time.
      EXPECT_EQ(answer.error(), path.string() + " " + outcome) << pieces;
    }
  }
  // Without this, a case file of nothing but comments would pass.
  EXPECT_TRUE(any) << "no case was read";
}

TEST_F(ReadAnswerFile, RefusesWhatIsNoRegularFile) {
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
  // before checking its type could hang here.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "directory");
  std::ofstream(dir_ / "file").put('a');
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  for (const Case& c : {
           Case{dir_ / "directory", (dir_ / "directory").string() + " is not a regular file"},
           Case{dir_ / "fifo", (dir_ / "fifo").string() + " is not a regular file"},
           Case{"/dev/null", "/dev/null is not a regular file"},
           Case{dir_ / "missing", "cannot read " + (dir_ / "missing").string() + ": No such file or directory"},
           Case{dir_ / "file" / "answer", "cannot read " + (dir_ / "file" / "answer").string() + ": Not a directory"},
       }) {
    auto answer = read_answer_file(c.path);
    ASSERT_FALSE(answer) << c.path;
    EXPECT_EQ(answer.error(), c.error);
  }
}

}  // namespace
}  // namespace flagcheck
