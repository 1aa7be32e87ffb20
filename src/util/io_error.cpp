/*
 * Makes the error for bad console input and turns an IoError into text, with a prefix chosen by
 * its kind.
 */
#include "util/io_error.h"

namespace flagcheck {

IoError invalid_console_input() { return {IoError::Kind::invalid_data, "console input is not valid UTF-16"}; }

std::string render(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::unexpected_end_of_input:
      return "unexpected end of input: " + error.message;
    case IoError::Kind::invalid_data:
      return "invalid data: " + error.message;
    case IoError::Kind::system:
      return "system error " + std::to_string(error.os_code) + ": " + error.message;
  }
  // Reached only by a value outside the enumeration, as each named kind returns above.
  return error.message;
}

}  // namespace flagcheck
