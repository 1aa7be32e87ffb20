#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace flagcheck {

// Why reading standard input or writing standard output failed.
struct IoError {
  enum class Kind { unexpected_end_of_input, system };
  Kind kind;
  std::string message;
  int os_code = 0;  // errno, for Kind::system
};

IoError io_error_from_errno(int code);

// One line: the kind and the message, and for a system error its errno.
std::string render(const IoError& error);

// Must run first in main. Writes into a pipe whose reader left must fail with
// EPIPE rather than kill the process, and descriptors 0 to 2 that the parent
// left closed are put on /dev/null so that nothing opened later lands there.
// Standard output is line-buffered, whatever it is attached to.
void prepare_standard_streams();

// Fills the whole buffer from the descriptor or fails; retries interrupted reads.
std::expected<void, IoError> read_exact(int fd, std::span<std::uint8_t> buffer);

// Places text in standard output's buffer; a failure shows at the next flush.
void print(std::string_view text);

// Sends what standard output holds.
std::expected<void, IoError> flush_stdout();

// Writes a whole line to standard output; a failure is fatal.
void print_line(std::string_view text);

}  // namespace flagcheck
