#include "util/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/diagnostic.h"

namespace flagcheck {

namespace {

void open_dev_null_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  // The lowest free descriptor is fd itself, as those below it are open.
  ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

}  // namespace

IoError io_error_from_errno(int code) {
  return {IoError::Kind::system, std::strerror(code), code};
}

std::string render(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::unexpected_end_of_input:
      return "unexpected end of input: " + error.message;
    case IoError::Kind::system:
      return "system error " + std::to_string(error.os_code) + ": " + error.message;
  }
  return error.message;
}

void prepare_standard_streams() {
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) open_dev_null_if_closed(fd);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

std::expected<void, IoError> read_exact(int fd, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_error_from_errno(errno));
    if (n == 0) return std::unexpected(IoError{IoError::Kind::unexpected_end_of_input, "failed to fill whole buffer"});
    buffer = buffer.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::expected<void, IoError> flush_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return std::unexpected(io_error_from_errno(errno));
  return {};
}

void print_line(std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // glibc's fwrite can report a failed flush as success, so ask the stream.
  if (std::ferror(stdout)) fatal(std::string{"printing to standard output failed: "} + std::strerror(errno));
}

}  // namespace flagcheck
