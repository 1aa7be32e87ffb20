#include "util/console.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

namespace flagcheck {
namespace {

using namespace std::chrono_literals;

// Puts a pipe, or nothing, in place of the test's standard input while it lives.
class StandardInput {
 public:
  explicit StandardInput(bool open) : saved_(::dup(STDIN_FILENO)) {
    if (open) {
      EXPECT_EQ(::pipe(pipe_.data()), 0);
      ::dup2(pipe_[0], STDIN_FILENO);
      ::close(pipe_[0]);
    } else {
      ::close(STDIN_FILENO);
    }
  }
  ~StandardInput() {
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  void write_all(std::string_view bytes) {
    ASSERT_EQ(::write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int saved_;
  std::array<int, 2> pipe_{-1, -1};
};

void ignore_signal(int) {}

TEST(ReadStdinExact, GathersPiecesAndRetriesInterruptedReads) {
  // A handler without SA_RESTART makes the blocked read fail with EINTR.
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  StandardInput stdin_pipe{true};
  const std::string input(48, 'x');
  pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    stdin_pipe.write_all(input.substr(0, 5));
    std::this_thread::sleep_for(50ms);
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    stdin_pipe.write_all(input.substr(5, 30));
    std::this_thread::sleep_for(20ms);
    stdin_pipe.write_all(input.substr(35) + "and more");
  });
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_stdin_exact(buffer);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), input);
}

TEST(ReadStdinExact, ReportsASystemErrorWithItsNumberAndText) {
  StandardInput closed{false};
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_stdin_exact(buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(render(read.error()), "system error 9: Bad file descriptor");
}

}  // namespace
}  // namespace flagcheck
