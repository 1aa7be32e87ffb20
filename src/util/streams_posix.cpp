#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "util/streams.h"
#include "util/streams_descriptors.h"

namespace flagcheck {

namespace {

// False if fd is closed and stays so.
bool open_dev_null_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
  // The lowest free descriptor is fd itself, as those below it are open.
  return ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != -1;
}

}  // namespace

// A write into a pipe whose reader left must fail with EPIPE, and one past
// the file-size limit (`ulimit -f`) with EFBIG, so that the run reports it
// as any failed write, rather than SIGPIPE or SIGXFSZ killing the process
// without a word. Descriptors 0 to 2 that the parent left closed are
// put on /dev/null so that nothing opened later lands there. Where there is
// no /dev/null to open (an empty root, a container without /dev), the
// stream stays absent.
void prepare_standard_streams() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!open_dev_null_if_closed(fd)) mark_absent(fd);
  }
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  auto read = read_stdin_descriptor(buffer);
  if (!read) return std::unexpected(io_error_from_errno(read.error()));
  return *read;
}

// Only the run's own terminal, with the run in its foreground: anywhere
// else what is typed ahead was typed for another program. tcgetpgrp fails
// (ENOTTY) on anything but the process's controlling terminal, and with no
// foreground group it gives one that is no process's.
void discard_typed_input() {
  if (::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace flagcheck
