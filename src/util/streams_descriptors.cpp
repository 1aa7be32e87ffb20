#include "util/streams_descriptors.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "util/streams.h"

namespace flagcheck {

namespace {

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

void mark_absent(int fd) { absent[static_cast<std::size_t>(fd)] = true; }

std::expected<std::size_t, int> read_stdin_descriptor(std::span<std::uint8_t> buffer) {
  if (absent[STDIN_FILENO]) return 0;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

IoError io_error_from_errno(int code) { return {IoError::Kind::system, std::strerror(code), code}; }

std::expected<void, IoError> write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

std::expected<void, IoError> write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

// A terminal belongs to the shell or the emulator that opened it, and stays
// when the program ends; a WASI program has no console window of its own.
ConsoleAttachment query_console() { return {}; }

}  // namespace flagcheck
