#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/streams.h"
#include "util/streams_descriptors.h"

namespace flagcheck {

// There are no signals to ignore: a write into a pipe whose reader left
// fails with EPIPE. Nor can a missing stream be put on /dev/null, as a WASI
// program opens no files: a stream that the WASI runtime did not provide
// stays absent.
void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFL) == -1 && errno == EBADF) mark_absent(fd);
  }
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  auto read = read_stdin_descriptor(buffer);
  if (read) return *read;
  // A console that exchanges UTF-16 with the player (flagcheck.html is
  // one) reports typed text that is not valid UTF-16 so; no file or pipe
  // gives this error.
  if (read.error() == EILSEQ) return std::unexpected(invalid_console_input());
  return std::unexpected(io_error_from_errno(read.error()));
}

// WASI has no call that drops a terminal's input.
void discard_typed_input() {}

}  // namespace flagcheck
