#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>

#include "util/io_error.h"

namespace flagcheck {

// The platform's standard streams, beneath everything that reads or writes
// them (streams_posix.cpp, streams_windows.cpp, streams_wasi.cpp; the first
// and the last share streams_descriptors.cpp). Where a stream is a console
// that exchanges UTF-16, these convert; files and pipes carry bytes unchanged.

// One read of a stream, as read_stdin_some makes it, for code that takes the
// read as a parameter so that a test can stand in for it.
using ReadSome = std::function<std::expected<std::size_t, IoError>(std::span<std::uint8_t>)>;
// One whole write of text to a stream, as write_stdout makes it, likewise.
using WriteText = std::function<std::expected<void, IoError>(std::string_view)>;

// Must run first in main: puts the streams in the state the rest relies on.
void prepare_standard_streams();

// One read of standard input: the number of bytes it gave, 0 at the end of
// input. Repeated if the system interrupts it; no standard input at all
// reads as its end.
std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer);

// Drops what was typed at standard input's terminal or console and not yet
// handed to the run: the lines of a paste after the answer's, which the shell
// would otherwise run once the program has ended, or keys pressed before the
// closing wait. Input from a file or a pipe is left alone, and so is a
// terminal other than the run's own or one where the run is not in the
// foreground.
void discard_typed_input();

// Writes all the bytes, or fails. With no such stream at all, every write
// counts as done.
std::expected<void, IoError> write_stdout(std::string_view bytes);
std::expected<void, IoError> write_stderr(std::string_view bytes);

// How the process sits at a console window, if it has one. A platform
// without consoles reports none.
struct ConsoleAttachment {
  // Processes attached to the process's console, itself included; 0 when it
  // has no console.
  std::size_t processes = 0;
  bool input_is_console = false;   // standard input reads that console
  bool output_is_console = false;  // standard output writes to it
};

ConsoleAttachment query_console();

}  // namespace flagcheck
