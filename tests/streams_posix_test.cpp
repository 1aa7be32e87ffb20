#include "util/streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace flagcheck {
namespace {

using namespace std::chrono_literals;

// A pipe in place of one of this process's standard streams while it lives;
// the test holds the other end. One page is all the pipe holds, so that a
// write of a few pages has to wait for the reader.
class PipedStream {
 public:
  explicit PipedStream(int stream) : stream_(stream), saved_(::dup(stream)) {
    std::fflush(stdout);
    std::array<int, 2> ends{-1, -1};
    EXPECT_EQ(::pipe(ends.data()), 0);
    ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
    const int ours = stream == STDIN_FILENO ? 0 : 1;
    ::dup2(ends[ours], stream);
    ::close(ends[ours]);
    other_end_ = ends[1 - ours];
  }
  ~PipedStream() {
    restore();
    ::close(other_end_);
  }
  // Puts the stream back; the reader of a piped standard output then sees
  // the end of its input.
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, stream_);
    ::close(saved_);
    saved_ = -1;
  }
  int other_end() const { return other_end_; }
  std::size_t capacity() const { return static_cast<std::size_t>(::fcntl(other_end_, F_GETPIPE_SZ)); }
  std::size_t bytes_held() const {
    int n = 0;
    ::ioctl(other_end_, FIONREAD, &n);
    return static_cast<std::size_t>(n);
  }

 private:
  int stream_;
  int saved_;
  int other_end_ = -1;
};

std::atomic<int> signals_handled{0};
void note_signal(int) { signals_handled.fetch_add(1); }

// The system call a thread of this process is in, or -1 while it runs.
long syscall_of(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  file >> number;
  return file ? number : -1;
}

// Interrupts the calling thread in a blocking system call, with a signal
// whose handler asks for no restart: the call then fails with EINTR, or
// returns what it did before the signal. Whether it was interrupted is
// watched, never guessed from a sleep.
class Interrupter {
 public:
  Interrupter() : thread_(::gettid()), handle_(::pthread_self()) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    ::sigaction(SIGUSR1, &action, &previous_);
  }
  ~Interrupter() { ::sigaction(SIGUSR1, &previous_, nullptr); }

  // Run by another thread: waits until the calling thread is in system call
  // `number` and `ready` holds, signals it, and waits for the handler to run.
  // False if that did not happen within a minute.
  bool interrupt(long number, const std::function<bool()>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (syscall_of(thread_) != number || !ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    const int before = signals_handled.load();
    ::pthread_kill(handle_, SIGUSR1);
    while (signals_handled.load() == before) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  pid_t thread_;
  pthread_t handle_;
  struct sigaction previous_ {};
};

std::string read_to_end(int fd) {
  std::string out;
  std::array<char, 4096> chunk;
  for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return out;
}

TEST(ReadStdinSome, RepeatsAReadThatASignalInterrupts) {
  Interrupter interrupter;
  PipedStream in{STDIN_FILENO};
  bool interrupted = false;
  ssize_t typed = 0;
  std::thread typist([&] {
    interrupted = interrupter.interrupt(SYS_read, [] { return true; });
    typed = ::write(in.other_end(), "abc", 3);
  });
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_stdin_some(buffer);
  typist.join();
  in.restore();

  EXPECT_TRUE(interrupted) << "the read was never seen waiting";
  ASSERT_EQ(typed, 3);
  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*read)), "abc");
}

// Puts `fd` (or, for -1, nothing: the stream is closed) in place of one of
// this process's standard streams while it lives.
class ReplacedStream {
 public:
  ReplacedStream(int stream, int fd) : stream_(stream), saved_(::dup(stream)) {
    std::fflush(stdout);
    if (fd < 0) {
      ::close(stream);
    } else {
      ::dup2(fd, stream);
    }
  }
  ~ReplacedStream() {
    ::dup2(saved_, stream_);
    ::close(saved_);
  }

 private:
  int stream_;
  int saved_;
};

TEST(ReadStdinSome, ReportsASystemErrorWithItsNumberAndText) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  std::array<std::uint8_t, 48> buffer{};
  std::expected<std::size_t, IoError> read;
  {
    ReplacedStream in{STDIN_FILENO, directory};
    read = read_stdin_some(buffer);
  }
  ::close(directory);
  ASSERT_FALSE(read);
  EXPECT_EQ(render(read.error()), "system error 21: Is a directory");
}

// A stream that the parent left closed, where /dev/null cannot be opened
// (an empty root): the streams are prepared with no descriptor left to
// open, so the stream stays closed. They are prepared again afterwards, so
// that the tests after these find every stream there.
class MissingStream : public testing::Test {
 protected:
  void TearDown() override { prepare_standard_streams(); }

  static void prepare_without_dev_null(int stream) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    rlimit none = limit;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
    prepare_standard_streams();
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(::fcntl(stream, F_GETFD), -1) << "the stream was opened";
  }
};

TEST_F(MissingStream, StandardInputIsItsEnd) {
  std::array<std::uint8_t, 48> buffer{};
  std::expected<std::size_t, IoError> read;
  {
    ReplacedStream in{STDIN_FILENO, -1};
    prepare_without_dev_null(STDIN_FILENO);
    read = read_stdin_some(buffer);
  }
  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(*read, 0u);
}

TEST_F(MissingStream, StandardOutputTakesEveryWrite) {
  std::expected<void, IoError> written;
  {
    ReplacedStream out{STDOUT_FILENO, -1};
    prepare_without_dev_null(STDOUT_FILENO);
    written = write_stdout("lost\n");
  }
  EXPECT_TRUE(written) << render(written.error());
}

// A write to a full pipe is interrupted before it has written anything
// (EINTR), or after it has written a pipeful (a short write). Either way
// every byte must arrive, in order, once the reader catches up.
TEST(WriteStdout, WritesEverythingThroughInterruptionsAndShortWrites) {
  struct Case {
    const char* name;
    bool pipe_full_before;  // nothing fits: the write fails with EINTR
    std::size_t pages;      // the size of the write, in pipefuls
  };
  for (const Case& c : {Case{"InterruptedBeforeAnyByte", true, 0}, Case{"InterruptedAfterAPipeful", false, 3}}) {
    Interrupter interrupter;
    PipedStream out{STDOUT_FILENO};
    const std::size_t capacity = out.capacity();
    const std::string before(c.pipe_full_before ? capacity : 0, '.');
    ASSERT_EQ(::write(STDOUT_FILENO, before.data(), before.size()), static_cast<ssize_t>(before.size()));
    std::string bytes;
    for (std::size_t i = 0; i < c.pages * capacity + 100; ++i) bytes += static_cast<char>('a' + i % 23);

    bool interrupted = false;
    std::string received;
    std::thread reader([&] {
      interrupted = interrupter.interrupt(SYS_write, [&] { return out.bytes_held() == capacity; });
      received = read_to_end(out.other_end());
    });
    auto written = write_stdout(bytes);
    out.restore();
    reader.join();

    EXPECT_TRUE(interrupted) << c.name << ": the write was never seen waiting";
    ASSERT_TRUE(written) << c.name << ": " << render(written.error());
    EXPECT_EQ(received.size(), before.size() + bytes.size()) << c.name;
    EXPECT_TRUE(received == before + bytes) << c.name;
  }
}

}  // namespace
}  // namespace flagcheck
