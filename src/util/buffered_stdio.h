#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "util/io_error.h"

namespace flagcheck {

// Standard input and output as the run uses them on every platform, above
// the platform's stream primitives (streams.h): input is read in exact
// amounts through a read-ahead buffer, output goes through a line buffer.

// Fills the whole buffer from standard input's read-ahead buffer, or fails;
// an end of input before it is full fails as an unexpected end of input.
// Once it is full, what else was typed at a terminal is dropped.
std::expected<void, IoError> read_stdin_exact(std::span<std::uint8_t> buffer);

// Places text in standard output's buffer; a failure shows at the next flush.
void print(std::string_view text);

// Sends what standard output holds.
std::expected<void, IoError> flush_stdout();

// Writes a whole line to standard output; a failure is fatal.
void print_line(std::string_view text);

}  // namespace flagcheck
