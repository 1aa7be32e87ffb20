#pragma once

#include <optional>
#include <source_location>
#include <string_view>
#include <utility>

namespace flagcheck {

// Writes to standard error at once, unbuffered, so that it goes out even
// when standard output is stuck. A failed write has nowhere better to be
// reported, so it is dropped.
void print_diagnostic(std::string_view text);

// Ends the process with status 101 after naming where a broken invariant or
// an unwritable standard output was found. Ends through std::exit, so what
// standard output still holds is flushed (buffered_stdio.cpp).
[[noreturn]] void fatal(std::string_view what,
                        std::source_location where = std::source_location::current());

// Unwraps a value that the caller's invariants say must be there.
template <typename T>
T expect_value(std::optional<T> value,
               std::source_location where = std::source_location::current()) {
  if (!value) fatal("a value was expected and none was there", where);
  return *std::move(value);
}

}  // namespace flagcheck
