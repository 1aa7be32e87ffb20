#include "util/diagnostic.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace flagcheck {

void print_diagnostic(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

void out_of_memory(std::size_t size) {
  // No allocation here: the heap is what just failed.
  char line[96];
  int n = std::snprintf(line, sizeof line, "flagcheck: out of memory allocating %zu bytes\n", size);
  if (n > 0) print_diagnostic({line, static_cast<std::size_t>(n)});
  std::abort();
}

}  // namespace flagcheck
