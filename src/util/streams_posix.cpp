#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/streams.h"

namespace flagcheck {

namespace {

IoError io_error_from_errno(int code) { return {IoError::Kind::system, std::strerror(code), code}; }

// A stream that the parent left closed and that could not be put on
// /dev/null: every call on its descriptor fails with EBADF.
bool absent(int code) { return code == EBADF; }

void open_dev_null_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  // The lowest free descriptor is fd itself, as those below it are open.
  ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && absent(errno)) return {};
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
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) open_dev_null_if_closed(fd);
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (absent(errno)) return 0;
    if (errno != EINTR) return std::unexpected(io_error_from_errno(errno));
  }
}

// On anything but a terminal this fails with ENOTTY and drops nothing. The
// run has just read from the terminal, so its process group is in the
// foreground and may flush it.
void discard_typed_input() { ::tcflush(STDIN_FILENO, TCIFLUSH); }

std::expected<void, IoError> write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

std::expected<void, IoError> write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

// A terminal here belongs to the shell or the emulator that opened it, and
// stays when the program ends.
ConsoleAttachment query_console() { return {}; }

}  // namespace flagcheck
