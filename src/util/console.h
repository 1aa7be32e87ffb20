#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "util/io_error.h"

namespace flagcheck {

// The run's view of standard input and output, above the platform's stream
// primitives (streams.h): input is read in exact amounts, output goes
// through a line buffer.

// One read: the number of bytes it gave, 0 at the end of input.
using ReadSome = std::function<std::expected<std::size_t, IoError>(std::span<std::uint8_t>)>;

// Fills the whole buffer with one read after another, or fails; an end of
// input before it is full fails as an unexpected end of input. A template
// rather than a ReadSome, so that the read of standard input is a direct
// call: the page's build of the program can suspend it inside that read only
// through direct calls (web/CMakeLists.txt).
template <std::invocable<std::span<std::uint8_t>> Read>
std::expected<void, IoError> read_exact(Read&& read_some, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    std::expected<std::size_t, IoError> read = read_some(buffer);
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read == 0) return std::unexpected(IoError{IoError::Kind::unexpected_end_of_input, "failed to fill whole buffer"});
    buffer = buffer.subspan(*read);
  }
  return {};
}

// read_exact from standard input.
std::expected<void, IoError> read_stdin_exact(std::span<std::uint8_t> buffer);

// Places text in standard output's buffer; a failure shows at the next flush.
void print(std::string_view text);

// Sends what standard output holds.
std::expected<void, IoError> flush_stdout();

// Writes a whole line to standard output; a failure is fatal.
void print_line(std::string_view text);

}  // namespace flagcheck
