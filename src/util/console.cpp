/*
 * Reads exact amounts from standard input by repeating short reads, and sends all printed text
 * through one shared line buffer. The buffer is made at the first print or flush, which also
 * registers a last flush for process exit.
 */
#include "util/console.h"

#include <cstdlib>
#include <string>

#include "util/diagnostic.h"
#include "util/line_buffer.h"
#include "util/streams.h"

namespace flagcheck {

namespace {

constexpr std::size_t kStdoutBufferSize = 4096;

void flush_at_exit() { static_cast<void>(flush_stdout()); }

LineBuffer& standard_output() {
  // Never destroyed, so that it can still be flushed while the process ends.
  static LineBuffer* buffer = [] {
    std::atexit(flush_at_exit);
    return new LineBuffer(kStdoutBufferSize, write_stdout);
  }();
  return *buffer;
}

}  // namespace

std::expected<void, IoError> read_exact(const ReadSome& read_some, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    auto read = read_some(buffer);
    if (!read) return std::unexpected(std::move(read.error()));
    // Without this case an ended input would keep the loop running for ever.
    if (*read == 0) return std::unexpected(IoError{IoError::Kind::unexpected_end_of_input, "failed to fill whole buffer"});
    // A read may give less than asked: 20 of 48 bytes leave a span of 28.
    buffer = buffer.subspan(*read);
  }
  return {};
}

std::expected<void, IoError> read_stdin_exact(std::span<std::uint8_t> buffer) {
  return read_exact(read_stdin_some, buffer);
}

// The result is dropped here, so callers that care must call flush_stdout.
void print(std::string_view text) { static_cast<void>(standard_output().write(text)); }

std::expected<void, IoError> flush_stdout() { return standard_output().flush(); }

void print_line(std::string_view text) {
  auto written = standard_output().write(text);
  if (written) written = standard_output().write("\n");
  if (!written) fatal("printing to standard output failed: " + written.error().message);
}

}  // namespace flagcheck
