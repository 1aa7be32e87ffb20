#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "util/console_text.h"
#include "util/streams.h"

namespace flagcheck {

namespace {

IoError io_error_from_errno(int code) { return {IoError::Kind::system, std::strerror(code), code}; }

// Which of descriptors 0 to 2 the WASI runtime did not provide, decided
// once at start. Only such a stream reads as empty and takes writes unseen:
// a descriptor that is there but open the wrong way fails with EBADF too,
// and that is an error like any other.
std::array<bool, 3> absent{};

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

// There are no signals to ignore: a write into a pipe whose reader left
// fails with EPIPE. Nor can a missing stream be put on /dev/null, as a WASI
// program opens no files; the reads and writes below take its absence.
void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    absent[static_cast<std::size_t>(fd)] = ::fcntl(fd, F_GETFL) == -1 && errno == EBADF;
  }
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  if (absent[STDIN_FILENO]) return 0;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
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
