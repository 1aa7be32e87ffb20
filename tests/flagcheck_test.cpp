// Runs the built flagcheck as a player or a broken environment would, and
// checks every byte it writes and the status it ends with. FLAGCHECK_BINARY
// names another build to run, flagcheck.exe under Wine for one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "answer_file.h"
#include "driver_texts.h"
#include "util/utf8.h"

extern char** environ;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 48 bytes that win, read as the sealing tool reads the answer file.
std::string answer() {
  auto answer = flagcheck::read_answer_file(FLAGCHECK_TEST_DATA "/answer.txt");
  EXPECT_TRUE(answer) << answer.error();
  return answer ? std::string(answer->input.begin(), answer->input.end()) : std::string();
}

std::string binary() {
  const char* chosen = std::getenv("FLAGCHECK_BINARY");
  return chosen != nullptr ? chosen : FLAGCHECK_BINARY;
}

// The system's errors have other numbers and texts on Windows.
bool windows_binary() { return binary().ends_with(".exe"); }

// "system error N: TEXT" as flagcheck reports an errno: WASI numbers the
// same errors its own way.
std::string system_error(int linux_code, int wasi_code, std::string_view text) {
  const int code = binary().ends_with(".wasm") ? wasi_code : linux_code;
  return "system error " + std::to_string(code) + ": " + std::string(text);
}

std::string read_to_end(int fd) {
  std::string out;
  std::array<char, 4096> chunk;
  for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return out;
}

// The driver's texts as a run prints them, the verdict lines with their line
// end; one test below pins the texts themselves.
const std::string kPrompt(flagcheck::kPrompt);
const std::string kSuccessLine = std::string(flagcheck::kSuccessLine) + "\n";
const std::string kFailureLine = std::string(flagcheck::kFailureLine) + "\n";

TEST(DriverTexts, AreTheOnesPlayersSee) {
  EXPECT_EQ(kPrompt, "\xf0\x9f\x91\x89 Enter your flag: ");
  EXPECT_EQ(kSuccessLine, "\xf0\x9f\xa5\xb3 You got it!\n");
  EXPECT_EQ(kFailureLine, "\xf0\x9f\xa4\xaf Try again!\n");
}

// What a run writes on standard output for `input` (48 bytes or more), as
// the independent model of the whole chain, tests/model.py, works it out
// from the driver's texts and the puzzle data; once per input. The model
// is started with its arguments as they are, through no shell, so that a
// source directory whose path holds a space still names one file.
std::string modelled_run(const std::string& input) {
  static std::map<std::string, std::string> made;
  if (auto known = made.find(input); known != made.end()) return known->second;
  std::FILE* typed = std::tmpfile();
  EXPECT_NE(typed, nullptr);
  if (typed == nullptr) return {};
  EXPECT_EQ(std::fwrite(input.data(), 1, input.size(), typed), input.size());
  std::fflush(typed);
  std::rewind(typed);
  std::array<int, 2> out{-1, -1};
  EXPECT_EQ(::pipe2(out.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, ::fileno(typed), STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> words{"python3", FLAGCHECK_SOURCE_DIR "/tests/model.py", FLAGCHECK_SOURCE_DIR,
                                  FLAGCHECK_DRIVER_TEXTS};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
  EXPECT_EQ(spawned, 0) << "python3 " << words[1];
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string modelled = read_to_end(out[0]);
  ::close(out[0]);
  std::fclose(typed);
  if (spawned == 0) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python3 " << words[1] << " ended with " << status;
  }
  return made[input] = modelled;
}

// The encoded line, with its LF, that the model gives for `input`.
std::string modelled_line(const std::string& input) {
  const std::string run = modelled_run(input);
  const std::size_t end = run.find('\n');
  return end == std::string::npos ? std::string() : run.substr(kPrompt.size(), end + 1 - kPrompt.size());
}

enum class Output {
  pipe,                 // read to the end
  closed_pipe,          // the reader is gone before the program starts
  reader_leaves,        // the reader takes the prompt, then goes
  dev_full,             // every write fails with ENOSPC
  read_only,            // open for reading only, as after `flagcheck 1</dev/null`
  closed,               // the program starts without standard output
  full_at_start,        // a file under a size limit of 0, as after `ulimit -f 0`
  full_after_prompt,    // a file that may grow no further than the prompt
};

// The size limit of standard output's file, in bytes, if it is one.
std::optional<rlim_t> file_size_limit(Output output) {
  if (output == Output::full_at_start) return 0;
  if (output == Output::full_after_prompt) return kPrompt.size();
  return std::nullopt;
}

struct Setup {
  std::optional<std::string> input{};  // nothing: standard input closed
  Output output = Output::pipe;
  std::optional<std::string> openssl_conf{};
  // Standard input open for writing only, as after `flagcheck 0>/dev/null`
  // (nohup leaves it so at a terminal), in place of the input.
  bool input_write_only = false;
  // The build that traces when the verdict is asked for (verdict_trace.cpp).
  bool traced = false;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
  std::string unread_input;
};

// Runs flagcheck in place of this forked process, with its standard streams
// on descriptors 0 to 2 and no other descriptor open; FLAGCHECK_LAUNCHER
// runs it under a tool (valgrind, qemu, Node).
[[noreturn]] void exec_flagcheck(const std::optional<std::string>& openssl_conf, bool traced = false) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).starts_with("OPENSSL_CONF=") == false) env_strings.emplace_back(*e);
  if (openssl_conf) env_strings.push_back("OPENSSL_CONF=" + *openssl_conf);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);

  // One word a line, so that a word may hold a space (a Wine prefix in a
  // build tree whose path does).
  std::vector<std::string> words;
  if (const char* launcher = std::getenv("FLAGCHECK_LAUNCHER")) {
    std::istringstream split(launcher);
    for (std::string word; std::getline(split, word);)
      if (!word.empty()) words.push_back(word);
  }
  words.push_back(traced ? FLAGCHECK_TRACED_BINARY : binary());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::closefrom(3);
  ::execve(argv.front(), argv.data(), env.data());
  ::_exit(127);
}

Outcome run_flagcheck(const Setup& setup) {
  std::array<int, 2> in{-1, -1}, out{-1, -1}, err{-1, -1};
  EXPECT_EQ(::pipe(in.data()), 0);
  EXPECT_EQ(::pipe(out.data()), 0);
  EXPECT_EQ(::pipe(err.data()), 0);
  const bool input_first = setup.output != Output::reader_leaves;
  if (setup.input && input_first) {
    EXPECT_EQ(::write(in[1], setup.input->data(), setup.input->size()), static_cast<ssize_t>(setup.input->size()));
  }
  if (setup.output == Output::closed_pipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  const std::optional<rlim_t> limit = file_size_limit(setup.output);
  std::FILE* file = limit ? std::tmpfile() : nullptr;

  pid_t pid = ::fork();
  if (pid == 0) {
    if (setup.input_write_only) {
      ::dup2(::open("/dev/null", O_WRONLY), STDIN_FILENO);
    } else if (setup.input) {
      ::dup2(in[0], STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    if (setup.output == Output::dev_full) {
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, STDOUT_FILENO);
    } else if (setup.output == Output::read_only) {
      ::dup2(::open("/dev/null", O_RDONLY), STDOUT_FILENO);
    } else if (setup.output == Output::closed) {
      ::close(STDOUT_FILENO);
    } else if (limit) {
      ::dup2(::fileno(file), STDOUT_FILENO);
      // As a shell's `ulimit -f` leaves it: both limits set, and SIGXFSZ,
      // which a write past them raises, at its default, which ends the
      // process unless flagcheck ignores it. The test runner may have
      // inherited it ignored or blocked.
      ::signal(SIGXFSZ, SIG_DFL);
      sigset_t xfsz;
      ::sigemptyset(&xfsz);
      ::sigaddset(&xfsz, SIGXFSZ);
      ::sigprocmask(SIG_UNBLOCK, &xfsz, nullptr);
      const rlimit both{*limit, *limit};
      ::setrlimit(RLIMIT_FSIZE, &both);
    } else {
      ::dup2(out[1], STDOUT_FILENO);
    }
    ::dup2(err[1], STDERR_FILENO);
    exec_flagcheck(setup.openssl_conf, setup.traced);
  }
  ::close(out[1]);
  ::close(err[1]);

  Outcome outcome;
  if (setup.output == Output::reader_leaves) {
    std::string prompt(kPrompt.size(), '\0');
    EXPECT_EQ(::read(out[0], prompt.data(), prompt.size()), static_cast<ssize_t>(prompt.size()));
    outcome.out = prompt;
    ::close(out[0]);
    out[0] = -1;
    if (setup.input) {
      EXPECT_EQ(::write(in[1], setup.input->data(), setup.input->size()), static_cast<ssize_t>(setup.input->size()));
    }
  }
  ::close(in[1]);
  if (out[0] >= 0) {
    outcome.out += read_to_end(out[0]);
    ::close(out[0]);
  }
  outcome.err = read_to_end(err[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.unread_input = read_to_end(in[0]);
  ::close(in[0]);
  if (file != nullptr) {
    ::lseek(::fileno(file), 0, SEEK_SET);
    outcome.out += read_to_end(::fileno(file));
    std::fclose(file);
  }
  return outcome;
}

// What standard output holds: exactly `text`, or, for a run that reaches its
// verdict, what the model gives for the input, which ends in `verdict`.
struct Printed {
  std::string text;
  std::optional<std::string> verdict{};
};

Printed verdict(const std::string& line) { return {"", line}; }

struct Case {
  const char* name;
  Setup setup;
  Printed out;
  std::string err;             // standard error holds exactly this, or
  std::string err_pattern;     // matches this
  int status;
  std::string windows_err_pattern{};  // for flagcheck.exe, if it differs
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string as(std::size_t n) { return std::string(n, 'A'); }

std::string changed_answer() {
  std::string changed = answer();
  changed[20] = changed[20] == 'x' ? 'y' : 'x';
  return changed;
}

const std::string kEarlyEnd = "Error: unexpected end of input: failed to fill whole buffer\n";
// A stream that is there but cannot be used so is an error, not a missing
// stream.
const std::string kWrongWay = "Error: " + system_error(9, 8, "Bad file descriptor") + "\n";

// Line ends and Ctrl-Z's code are bytes like any other on their way in.
const std::string kTextControls = std::string(20, 'a') + "\r\n" + "\x1a" + std::string(10, 'b') + "\n\r\x1a" +
                                  std::string(12, 'c');

std::vector<Case> cases() {
  return {
      {"FortyEightBytes", {as(48)}, verdict(kFailureLine), "", "", 0},
      {"OnlyTheFirstFortyEightOfAHundredBytesCount", {as(48) + std::string(52, 'B')}, verdict(kFailureLine), "", "",
       0},
      {"ZeroBytesInTheInputCountLikeAnyOther", {std::string(48, '\0')}, verdict(kFailureLine), "", "", 0},
      {"TheAnswerWins", {answer()}, verdict(kSuccessLine), "", "", 0},
      {"AOneByteChangeLoses", {changed_answer()}, verdict(kFailureLine), "", "", 0},
      {"LineEndsAndCtrlZAreData", {kTextControls}, verdict(kFailureLine), "", "", 0},
      {"FortySevenBytes", {as(47)}, {kPrompt}, kEarlyEnd, "", 1},
      {"NoBytes", {""}, {kPrompt}, kEarlyEnd, "", 1},
      {"StandardInputClosed", {std::nullopt}, {kPrompt}, kEarlyEnd, "", 1},
      {"OutputPipeAlreadyClosed", {as(48), Output::closed_pipe}, {""},
       "Error: " + system_error(32, 64, "Broken pipe") + "\n", "", 1, "^Error: system error [0-9]+: [^\n]+\n$"},
      {"ReaderLeavesAfterThePrompt", {as(48), Output::reader_leaves}, {kPrompt}, "",
       "^flagcheck: fatal: src/util/[a-z_]+\\.cpp:[0-9]+:[0-9]+: printing to standard output failed: Broken pipe\n$",
       101,
       "^flagcheck: fatal: src/util/[a-z_]+\\.cpp:[0-9]+:[0-9]+: printing to standard output failed: [^\n]+\n$"},
      {"OutputOnDevFull", {as(48), Output::dev_full}, {""},
       "Error: " + system_error(28, 51, "No space left on device") + "\n", "", 1},
      {"OutputFileSizeLimitedToNothing", {as(48), Output::full_at_start}, {""},
       "Error: " + system_error(27, 22, "File too large") + "\n", "", 1},
      {"OutputFileSizeLimitedToThePrompt", {as(48), Output::full_after_prompt}, {kPrompt}, "",
       "^flagcheck: fatal: src/util/[a-z_]+\\.cpp:[0-9]+:[0-9]+: printing to standard output failed: File too large\n$",
       101},
      {"StandardOutputClosed", {answer(), Output::closed}, {""}, "", "", 0},
      {"OutputOpenForReadingOnly", {as(48), Output::read_only}, {""}, kWrongWay, "", 1},
      {"InputOpenForWritingOnly", {.input = as(48), .input_write_only = true}, {kPrompt}, kWrongWay, "", 1},
      {"OpenSslWithoutSha512", {as(48), Output::pipe, FLAGCHECK_TEST_DATA "/base-provider-only.cnf"}, {""}, "",
       "^Error: OpenSSL error queue: \\[\\{code: [0-9]+, library: \"digital envelope routines\", "
       "function: \"inner_evp_generic_fetch\", reason: \"unsupported\", file: \"[^\"]+\", line: [0-9]+, "
       "data: \"[^\"]*SHA512[^\"]*\"\\}.*\\]\n$",
       1},
  };
}

class FlagcheckRun : public testing::TestWithParam<Case> {};

TEST_P(FlagcheckRun, WritesExactlyWhatItShould) {
  const Case& c = GetParam();
  Outcome outcome = run_flagcheck(c.setup);
  EXPECT_EQ(outcome.status, c.status);
  if (c.out.verdict) {
    const std::string modelled = modelled_run(*c.setup.input);
    EXPECT_TRUE(modelled.ends_with(*c.out.verdict)) << "the model's verdict: " << modelled;
    EXPECT_EQ(outcome.out, modelled);
  } else {
    EXPECT_EQ(outcome.out, c.out.text);
  }
  const std::string& pattern =
      windows_binary() && !c.windows_err_pattern.empty() ? c.windows_err_pattern : c.err_pattern;
  if (pattern.empty()) {
    EXPECT_EQ(outcome.err, c.err);
  } else {
    EXPECT_TRUE(testing::internal::RE::PartialMatch(outcome.err, testing::internal::RE(pattern))) << outcome.err;
  }
  EXPECT_EQ(outcome.out.find('\r'), std::string::npos) << "a CR in standard output";
  EXPECT_EQ(outcome.err.find('\r'), std::string::npos) << "a CR in standard error";
  if (c.setup.output == Output::closed_pipe || c.setup.output == Output::read_only ||
      c.setup.output == Output::full_at_start) {
    EXPECT_EQ(outcome.unread_input, *c.setup.input) << "input was read";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlagcheckRun, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FlagcheckRun, GivesTheSameLineForTheSameInput) {
  Outcome first = run_flagcheck({changed_answer()});
  Outcome second = run_flagcheck({changed_answer()});
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out, modelled_run(changed_answer()));
}

// The encoded line goes out before the verdict is asked for, and a line that
// cannot be written ends the run before it is.
TEST(FlagcheckRun, AsksForTheVerdictOnlyOnceTheLineHasGoneOut) {
  if (std::getenv("FLAGCHECK_BINARY") != nullptr) GTEST_SKIP() << "the trace is of this build's driver";
  const std::string line = modelled_line(answer());
  Outcome wins = run_flagcheck({.input = answer(), .traced = true});
  EXPECT_EQ(wins.status, 0);
  EXPECT_EQ(wins.out, kPrompt + line + kSuccessLine);
  EXPECT_EQ(wins.err,
            "verdict asked for after " + std::to_string(kPrompt.size() + line.size()) + " bytes of output\n");
  for (Output broken : {Output::reader_leaves, Output::full_after_prompt}) {
    Outcome outcome = run_flagcheck({.input = answer(), .output = broken, .traced = true});
    EXPECT_EQ(outcome.status, 101) << outcome.err;
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_NE(outcome.err.find("printing to standard output failed"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("verdict asked for"), std::string::npos) << outcome.err;
  }
}

TEST(FlagcheckBinary, DoesNotContainTheAnswer) {
  std::string answer_text = answer();
  if (answer_text.ends_with('\n')) answer_text.pop_back();  // the player's Enter
  const std::string contents = read_file(binary());
  ASSERT_FALSE(contents.empty());
  EXPECT_EQ(contents.find(answer_text), std::string::npos);
  // Nor the inside of the braces, which is what makes it an answer.
  std::string inner = answer_text.substr(answer_text.find('{') + 1);
  EXPECT_EQ(contents.find(inner.substr(0, inner.size() - 1)), std::string::npos);
}

// The lines between the first `open` line after `marker` in `page` and the
// `close` line after it.
std::vector<std::string> block_after(const std::string& page, std::string_view marker, std::string_view open,
                                     std::string_view close) {
  std::vector<std::string> lines;
  std::size_t at = page.find(marker);
  if (at == std::string::npos) return lines;
  std::string open_line = "\n";
  open_line.append(open).push_back('\n');
  at = page.find(open_line, at);
  if (at == std::string::npos) return lines;
  std::istringstream rest(page.substr(at + open.size() + 2));
  for (std::string line; std::getline(rest, line) && line != close;) lines.push_back(line);
  return lines;
}

// A man page's text as it shows: its \[uXXXX] characters and \- hyphens.
std::string as_shown(std::string_view troff) {
  std::string shown;
  for (std::size_t i = 0; i < troff.size(); ++i) {
    if (troff.substr(i, 3) == "\\[u") {
      const std::size_t end = troff.find(']', i);
      const std::string code_point(troff.substr(i + 3, end - i - 3));
      flagcheck::append_utf8(shown, static_cast<char32_t>(std::stoul(code_point, nullptr, 16)));
      i = end;
    } else if (troff.substr(i, 2) == "\\-") {
      shown += '-';
      ++i;
    } else {
      shown += troff[i];
    }
  }
  return shown;
}

// The prompt as an example shows it, and what was typed after it.
std::pair<std::string, std::string> prompt_and_typed(const std::string& line) {
  const std::size_t typed_at = line.find(": ") + 2;
  return {line.substr(0, typed_at), line.substr(typed_at)};
}

TEST(Examples, TheReadmesIsWhatARunPrints) {
  const auto lines = block_after(read_file(FLAGCHECK_SOURCE_DIR "/README.md"), "# flagcheck", "```console", "```");
  ASSERT_EQ(lines.size(), 4u) << "no example of a run at the README's start";
  const auto [prompt, typed] = prompt_and_typed(lines[1]);
  Outcome run = run_flagcheck({typed + "\n"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, prompt + lines[2] + "\n" + lines[3] + "\n");
}

TEST(Examples, TheManPagesAreWhatRunsPrint) {
  const std::string page = read_file(FLAGCHECK_SOURCE_DIR "/doc/flagcheck.1");
  std::vector<std::string> wrong = block_after(page, ".SH EXAMPLES", ".nf", ".fi");
  ASSERT_EQ(wrong.size(), 6u) << "no example of a wrong answer";
  std::transform(wrong.begin(), wrong.end(), wrong.begin(), as_shown);
  const auto [prompt, typed] = prompt_and_typed(wrong[1]);
  Outcome run = run_flagcheck({typed + "\n"});
  // The encoded line is shown cut short: its start and its end.
  const std::size_t cut = wrong[2].find(" ... ");
  ASSERT_NE(cut, std::string::npos);
  const std::size_t line_end = run.out.find('\n');
  EXPECT_TRUE(run.out.starts_with(prompt + wrong[2].substr(0, cut))) << run.out;
  EXPECT_TRUE(run.out.substr(0, line_end).ends_with(wrong[2].substr(cut + 5))) << run.out;
  EXPECT_EQ(run.out.substr(line_end + 1), wrong[3] + "\n");
  EXPECT_EQ(std::to_string(run.status), wrong[5]);

  std::vector<std::string> early = block_after(page, "Input that ends too soon", ".nf", ".fi");
  ASSERT_EQ(early.size(), 4u) << "no example of input that ends too soon";
  std::transform(early.begin(), early.end(), early.begin(), as_shown);
  const std::size_t quoted = early[0].find('\'') + 1;
  run = run_flagcheck({early[0].substr(quoted, early[0].find('\'', quoted) - quoted)});
  // Standard output's prompt, then standard error's line, on one screen.
  EXPECT_EQ(run.out + run.err, early[1] + "\n");
  EXPECT_EQ(std::to_string(run.status), early[3]);
}

// Which terminal a run at a pseudo-terminal has for its own (its
// controlling terminal).
enum class Control {
  same,     // the one its streams are on, with the run in its foreground
  another,  // another one, with the run in its foreground
  none,     // none, as in a session of its own (`setsid flagcheck </dev/pts/N`)
};

// flagcheck at a pseudo-terminal as a shell leaves it for the program it
// starts: canonical mode, with echo, Enter's CR taken for LF on the way in
// and LF shown as CR LF on the way out. All three streams are on the
// terminal. The test types at the master side and reads the screen there;
// it keeps the slave side open to see what the run left unread.
class TerminalRun {
 public:
  explicit TerminalRun(Control control = Control::same) {
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // The run's own terminal, when it is another: the test holds its master
    // side, whose closing would hang it up.
    int own_slave = slave_;
    if (control == Control::another) {
      EXPECT_EQ(::openpty(&own_master_, &own_slave, nullptr, nullptr, nullptr), 0);
    }
    termios settings{};
    ::tcgetattr(slave_, &settings);
    settings.c_iflag = ICRNL | IXON | IUTF8;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    settings.c_cc[VEOF] = kCtrlD;
    ::tcsetattr(slave_, TCSANOW, &settings);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::fcntl(slave_, F_SETFL, O_NONBLOCK);

    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      if (control != Control::none) ::ioctl(own_slave, TIOCSCTTY, 0);
      // A descriptor of its own, as the test's is non-blocking.
      const int terminal = ::open(::ttyname(slave_), O_RDWR | O_NOCTTY);
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal, fd);
      exec_flagcheck(std::nullopt);
    }
    if (own_slave != slave_) ::close(own_slave);
  }
  ~TerminalRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
    if (own_master_ >= 0) ::close(own_master_);
  }

  static constexpr char kCtrlD = '\x04';

  // Reads the screen until it ends with `text`; false if it has not within
  // a minute.
  bool wait_for_screen(std::string_view text) {
    return wait([&] { return screen_.ends_with(text); });
  }

  void type(std::string_view keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Types a line and Enter, and waits until the run has read it: the echo
  // shows that the line is in the terminal's input, and then nothing is
  // left there.
  bool type_line_and_wait_until_read(std::string_view line) {
    type(std::string(line) + "\r");
    return wait_for_screen(std::string(line) + "\r\n") && wait([&] {
             int queued = 0;
             return ::ioctl(slave_, TIOCINQ, &queued) == 0 && queued == 0;
           });
  }

  // Waits for the run to end (a minute at most, then it is killed) and
  // takes what it left in the terminal's input, then the rest of the screen.
  int wait_for_exit() {
    if (!wait([&] { return poll_exit(); })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      status_ = -1;
      ADD_FAILURE() << "the run did not end; the screen shows: " << screen_;
    }
    unread_ = read_available(slave_);
    // With the slave side closed, the master reads what is left and then
    // fails with EIO.
    ::close(slave_);
    slave_ = -1;
    ::fcntl(master_, F_SETFL, 0);
    screen_ += read_to_end(master_);
    return *status_;
  }

  const std::string& screen() const { return screen_; }
  const std::string& unread() const { return unread_; }

 private:
  static std::string read_available(int fd) {
    std::string out;
    std::array<char, 4096> chunk;
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
      out.append(chunk.data(), static_cast<std::size_t>(n));
    return out;
  }

  bool poll_exit() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  // Reads the screen until `done` holds, for a minute at most.
  bool wait(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      screen_ += read_available(master_);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd screen{master_, POLLIN, 0};
      ::poll(&screen, 1, 10);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int own_master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string screen_;
  std::string unread_;
};

// Output as the terminal shows it: every LF as CR LF.
std::string on_screen(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

// The prompt is all the screen shows before anything is typed.
void expect_prompt_first(TerminalRun& run) {
  EXPECT_TRUE(run.wait_for_screen(kPrompt)) << "no prompt before typing; the screen shows: " << run.screen();
  EXPECT_EQ(run.screen(), kPrompt);
}

TEST(FlagcheckAtATerminal, TakesTheRestOfALongLineWithIt) {
  TerminalRun run;
  expect_prompt_first(run);
  const std::string line = as(48) + " echo INJECTED";
  run.type(line + "\r");
  EXPECT_EQ(run.wait_for_exit(), 0);
  EXPECT_EQ(run.screen(), kPrompt + on_screen(line + "\n" + modelled_line(as(48)) + kFailureLine));
  EXPECT_EQ(run.unread(), "") << "left for the shell";
}

// The answer and two more lines, as pasted at once.
const std::string kPasteAfterTheAnswer = "echo INJECTED\nmore notes\n";
const std::string kPaste = as(48) + "\n" + kPasteAfterTheAnswer;

// Pastes kPaste at `run`'s terminal and waits for the run to end.
void paste_an_answer_and_more(TerminalRun& run) {
  expect_prompt_first(run);
  std::string keys = kPaste;
  std::replace(keys.begin(), keys.end(), '\n', '\r');
  run.type(keys);
  EXPECT_EQ(run.wait_for_exit(), 0);
  EXPECT_EQ(run.screen(), kPrompt + on_screen(kPaste + modelled_line(as(48)) + kFailureLine));
}

TEST(FlagcheckAtATerminal, DropsTheLinesOfAPasteAfterTheAnswers) {
  TerminalRun run;
  paste_an_answer_and_more(run);
  EXPECT_EQ(run.unread(), "") << "left for the shell";
}

// What was typed at a terminal that is not the run's own was typed for
// another program there.
TEST(FlagcheckAtATerminal, LeavesWhatWasTypedAtATerminalNotItsOwn) {
  for (Control control : {Control::another, Control::none}) {
    TerminalRun run{control};
    paste_an_answer_and_more(run);
    EXPECT_EQ(run.unread(), kPasteAfterTheAnswer) << (control == Control::another ? "another" : "none");
  }
}

TEST(FlagcheckAtATerminal, WaitsForASecondLineWithoutAskingAgain) {
  const std::string first = "flag{", second = std::string(41, 'x');
  TerminalRun run;
  expect_prompt_first(run);
  EXPECT_TRUE(run.type_line_and_wait_until_read(first));
  run.type(second + "\r");
  const int status = run.wait_for_exit();

  Outcome piped = run_flagcheck({first + "\n" + second + "\n"});
  ASSERT_EQ(piped.status, 0);
  ASSERT_TRUE(piped.out.starts_with(kPrompt));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run.screen(), kPrompt + on_screen(first + "\n" + second + "\n" + piped.out.substr(kPrompt.size())));
  EXPECT_EQ(run.unread(), "");
}

TEST(FlagcheckAtATerminal, CtrlDOnAnEmptyLineEndsTheInputEarly) {
  TerminalRun run;
  expect_prompt_first(run);
  EXPECT_TRUE(run.type_line_and_wait_until_read("flag{short"));
  run.type(std::string(1, TerminalRun::kCtrlD));
  EXPECT_EQ(run.wait_for_exit(), 1);
  EXPECT_EQ(run.screen(), kPrompt + on_screen("flag{short\n" + kEarlyEnd));
}

}  // namespace
