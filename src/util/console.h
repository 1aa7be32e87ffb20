#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>

#include "util/io_error.h"

namespace flagcheck {

// The program's standard streams. Standard input is read as bytes, standard
// output goes through a line buffer, standard error is written at once. Where
// a stream is a console that exchanges UTF-16, the platform layer converts;
// files and pipes carry bytes unchanged.

// Must run first in main: puts the streams in the state the rest relies on.
void prepare_standard_streams();

// One read: the number of bytes it gave, 0 at the end of input.
using ReadSome = std::function<std::expected<std::size_t, IoError>(std::span<std::uint8_t>)>;

// Fills the whole buffer with one read after another, or fails; an end of
// input before it is full fails as an unexpected end of input.
std::expected<void, IoError> read_exact(const ReadSome& read_some, std::span<std::uint8_t> buffer);

// read_exact from standard input.
std::expected<void, IoError> read_stdin_exact(std::span<std::uint8_t> buffer);

// Places text in standard output's buffer; a failure shows at the next flush.
void print(std::string_view text);

// Sends what standard output holds.
std::expected<void, IoError> flush_stdout();

// Writes a whole line to standard output; a failure is fatal.
void print_line(std::string_view text);

// What each platform provides (console_posix.cpp, console_windows.cpp).

// One read of standard input, repeated if the system interrupts it. No
// standard input at all reads as its end.
std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer);

// Writes all the bytes, or fails. With no such stream at all, every write
// counts as done.
std::expected<void, IoError> write_stdout(std::string_view bytes);
std::expected<void, IoError> write_stderr(std::string_view bytes);

}  // namespace flagcheck
