#include "answer_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace flagcheck {
namespace {

TEST(ParseAnswer, AcceptsWhatAPlayerTypesAndSendsWithEnter) {
  const std::string typed(48, 'a');
  const std::string bounds = " ~" + typed.substr(2);
  enum Verdict { any_terminal, lf_enter_only };
  struct Case {
    std::string file;
    Verdict verdict;
    std::string input;  // what the checker is to read
  };
  for (const Case& c : {
           Case{typed, any_terminal, typed},
           Case{bounds + "\n", any_terminal, bounds},
           Case{bounds + "\r\n", any_terminal, bounds},
           Case{bounds.substr(1) + "\n", lf_enter_only, bounds.substr(1) + "\n"},
       }) {
    auto answer = parse_answer(bytes_of(c.file));
    ASSERT_TRUE(answer) << '"' << c.file << "\": " << answer.error();
    EXPECT_EQ(std::string(answer->input.begin(), answer->input.end()), c.input);
    EXPECT_EQ(answer->needs_lf_enter, c.verdict == lf_enter_only) << '"' << c.file << '"';
  }
}

TEST(ParseAnswer, RefusesAnythingElseSayingWhatIsWrong) {
  const std::string typed(48, 'a');
  const std::string rule = "; an answer is 48 printable ASCII characters, with or without a line end after them";
  struct Case {
    std::string file;
    std::string error;
  };
  const std::string stray = "; only one, at the end of the file, may follow the answer";
  for (const Case& c : {
           Case{"", "is empty" + rule},
           Case{typed.substr(1), "has 47 characters" + rule},
           Case{typed + "a", "has 49 characters" + rule},
           Case{typed + "a\n", "has 49 characters" + rule},
           Case{typed.substr(2) + "\n", "has 46 characters" + rule},
           Case{typed.substr(1) + "\r\n", "has 47 characters and CR LF; 47 characters must end in LF alone"},
           Case{typed + "\n\n", "has a stray line end at byte 49" + stray},
           Case{typed + "\n\r\n", "has a stray line end at byte 49" + stray},
           Case{typed + "\r", "has a stray line end at byte 49" + stray},
           Case{typed.substr(1) + "\r", "has a stray line end at byte 48" + stray},
           Case{typed.substr(1) + "\x7f", "has 0x7f at byte 48, which is not a printable ASCII character"},
           Case{typed.substr(1).insert(0, 1, '\x1f'), "has 0x1f at byte 1, which is not a printable ASCII character"},
           Case{typed.substr(2) + "\xc3\xa9", "has 0xc3 at byte 47, which is not a printable ASCII character"},
           Case{typed.substr(2) + "\t\n", "has 0x09 at byte 47, which is not a printable ASCII character"},
           Case{std::string(48, '\0'), "has 0x00 at byte 1, which is not a printable ASCII character"},
       }) {
    auto answer = parse_answer(bytes_of(c.file));
    ASSERT_FALSE(answer) << '"' << c.file << '"';
    EXPECT_EQ(answer.error(), c.error) << '"' << c.file << '"';
  }
}

class ReadAnswerFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("answer_file_test." + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "." +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
    return dir_ / name;
  }

  std::filesystem::path dir_;
};

TEST_F(ReadAnswerFile, ReadsTheFileAsParseAnswerDoes) {
  auto answer = read_answer_file(write("answer.txt", std::string(48, 'a') + "\r\n"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->input, Bytes(48, 'a'));
  auto refused = read_answer_file(write("short.txt", "abc\n"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (dir_ / "short.txt").string() + " " + parse_answer(bytes_of("abc\n")).error());
}

TEST_F(ReadAnswerFile, RefusesWhatIsNoRegularFileOrTooLongToRead) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "directory");
  const std::string rule = "; an answer is 48 printable ASCII characters, with or without a line end after them";
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  for (const Case& c : {
           Case{dir_ / "directory", (dir_ / "directory").string() + " is not a regular file"},
           Case{dir_ / "fifo", (dir_ / "fifo").string() + " is not a regular file"},
           Case{"/dev/null", "/dev/null is not a regular file"},
           Case{dir_ / "missing", "cannot read " + (dir_ / "missing").string() + ": No such file or directory"},
           Case{write("long", std::string(5000, 'a')), (dir_ / "long").string() + " has 5000 bytes" + rule},
       }) {
    auto answer = read_answer_file(c.path);
    ASSERT_FALSE(answer) << c.path;
    EXPECT_EQ(answer.error(), c.error);
  }
}

}  // namespace
}  // namespace flagcheck
