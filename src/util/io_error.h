#pragma once

#include <cstdint>
#include <string>

namespace flagcheck {

// Why reading standard input or writing standard output failed.
struct IoError {
  enum class Kind { unexpected_end_of_input, invalid_data, system };
  Kind kind;
  std::string message;
  std::int64_t os_code = 0;  // errno or GetLastError(), for Kind::system
};

// The error of a console read whose UTF-16 is not valid: the Windows
// console's, or the page's, which exchanges UTF-16 too.
IoError invalid_console_input();

// One line: the kind and the message, and for a system error its code.
std::string render(const IoError& error);

}  // namespace flagcheck
