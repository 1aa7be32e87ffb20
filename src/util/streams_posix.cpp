#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "util/streams.h"

namespace flagcheck {

namespace {

IoError io_error_from_errno(int code) { return {IoError::Kind::system, std::strerror(code), code}; }

// Which of descriptors 0 to 2 the parent left closed and could not be put
// on /dev/null, decided once at start. Only such a stream reads as empty
// and takes writes unseen: a descriptor that is open the wrong way fails
// with EBADF too, and that is an error like any other.
std::array<bool, 3> absent{};

// False if fd is closed and stays so.
bool open_dev_null_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
  // The lowest free descriptor is fd itself, as those below it are open.
  return ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != -1;
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
  if (absent[static_cast<std::size_t>(fd)]) return {};
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_error_from_errno(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

// A write into a pipe whose reader left must fail with EPIPE rather than
// kill the process, and descriptors 0 to 2 that the parent left closed are
// put on /dev/null so that nothing opened later lands there. Where there is
// no /dev/null to open (an empty root, a container without /dev), the
// stream stays absent, and the reads and writes below take it so.
void prepare_standard_streams() {
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    absent[static_cast<std::size_t>(fd)] = !open_dev_null_if_closed(fd);
  }
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  if (absent[STDIN_FILENO]) return 0;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(io_error_from_errno(errno));
  }
}

// Only the run's own terminal, with the run in its foreground: anywhere
// else what is typed ahead was typed for another program. tcgetpgrp fails
// (ENOTTY) on anything but the process's controlling terminal, and with no
// foreground group it gives one that is no process's.
void discard_typed_input() {
  if (::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

std::expected<void, IoError> write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

std::expected<void, IoError> write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

// A terminal here belongs to the shell or the emulator that opened it, and
// stays when the program ends.
ConsoleAttachment query_console() { return {}; }

}  // namespace flagcheck
