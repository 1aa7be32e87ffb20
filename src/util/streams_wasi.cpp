#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/console_text.h"
#include "util/streams.h"

namespace flagcheck {

namespace {

IoError io_error_from_errno(int code) { return {IoError::Kind::system, std::strerror(code), code}; }

// A WASI runtime may start a program without one of the three streams; the
// descriptor then is not there at all, and every call on it fails with EBADF.
bool absent(int code) { return code == EBADF; }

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

// There are no signals to ignore: a write into a pipe whose reader left
// fails with EPIPE. Nor can a missing stream be put on /dev/null, as a WASI
// program opens no files; the reads and writes below take its absence.
void prepare_standard_streams() {}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (absent(errno)) return 0;
    // A console that exchanges UTF-16 with the player (flagcheck.html is
    // one) reports typed text that is not valid UTF-16 so; no file or pipe
    // gives this error.
    if (errno == EILSEQ) return std::unexpected(invalid_console_input());
    if (errno != EINTR) return std::unexpected(io_error_from_errno(errno));
  }
}

// WASI has no call that drops a terminal's input, and no console window
// whose closing it waits for.
void discard_typed_input() {}

std::expected<void, IoError> write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

std::expected<void, IoError> write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

// A WASI program has no console window of its own to keep open.
ConsoleAttachment query_console() { return {}; }

}  // namespace flagcheck
