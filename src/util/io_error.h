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

// One line: the kind and the message, and for a system error its code.
std::string render(const IoError& error);

}  // namespace flagcheck
