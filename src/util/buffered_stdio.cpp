#include "util/buffered_stdio.h"

#include <cstdlib>
#include <string>

#include "util/diagnostic.h"
#include "util/line_buffer.h"
#include "util/read_ahead.h"
#include "util/streams.h"

namespace flagcheck {

namespace {

constexpr std::size_t kStdinBufferSize = 4096;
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

std::expected<void, IoError> read_stdin_exact(std::span<std::uint8_t> buffer) {
  static ReadAhead standard_input(kStdinBufferSize);
  auto read = standard_input.read_exact([](std::span<std::uint8_t> held) { return read_stdin_some(held); }, buffer);
  // The rest of the answer's line went with the read; later lines of a paste
  // go here, before the shell can take them for commands.
  if (read) discard_typed_input();
  return read;
}

void print(std::string_view text) { static_cast<void>(standard_output().write(text)); }

std::expected<void, IoError> flush_stdout() { return standard_output().flush(); }

void print_line(std::string_view text) {
  auto written = standard_output().write(text);
  if (written) written = standard_output().write("\n");
  if (!written) fatal("printing to standard output failed: " + written.error().message);
}

}  // namespace flagcheck
