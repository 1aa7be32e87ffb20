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

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void write_all(std::string_view bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void close_writer() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int reader() const { return fds[0]; }
  std::array<int, 2> fds{-1, -1};
};

void ignore_signal(int) {}

TEST(ReadExact, GathersPiecesAndRetriesInterruptedReads) {
  // A handler without SA_RESTART makes the blocked read fail with EINTR.
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  Pipe pipe;
  const std::string input(48, 'x');
  pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    pipe.write_all(input.substr(0, 5));
    std::this_thread::sleep_for(50ms);
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    pipe.write_all(input.substr(5, 30));
    std::this_thread::sleep_for(20ms);
    pipe.write_all(input.substr(35) + "and more");
  });
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_exact(pipe.reader(), buffer);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), input);
}

TEST(ReadExact, FailsWhenInputEndsEarly) {
  for (std::size_t length : {0u, 1u, 47u}) {
    Pipe pipe;
    pipe.write_all(std::string(length, 'x'));
    pipe.close_writer();
    std::array<std::uint8_t, 48> buffer{};
    auto read = read_exact(pipe.reader(), buffer);
    ASSERT_FALSE(read) << length << " bytes";
    EXPECT_EQ(render(read.error()), "unexpected end of input: failed to fill whole buffer");
  }
}

TEST(ReadExact, ReportsASystemErrorWithItsNumberAndText) {
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_exact(-1, buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(render(read.error()), "system error 9: Bad file descriptor");
}

}  // namespace
}  // namespace flagcheck
