/*
 * Reports failures on standard error; fatal puts its whole line together first, so that location
 * and message go out in one write before the process exits.
 */
#include "util/diagnostic.h"

#include <cstdlib>
#include <string>

#include "util/streams.h"

namespace flagcheck {

void print_diagnostic(std::string_view text) { static_cast<void>(write_stderr(text)); }

void fatal(std::string_view what, std::source_location where) {
  std::string line = "flagcheck: fatal: ";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line += ':';
  line += std::to_string(where.column());
  line += ": ";
  line += what;
  line += '\n';
  print_diagnostic(line);
  std::exit(101);
}

}  // namespace flagcheck
