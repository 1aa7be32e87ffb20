#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace flagcheck {

// The expected text as the check unfolds it, one character at a time, from
// its scrambled form in the puzzle data. The sealing that makes that form is
// the author's tool's (tools/seal.h), and stays out of the program.

// How many characters the check compares: the text of a 64-byte ciphertext.
constexpr std::size_t kExpectedLength = 88;

// The expected text while it is being compared: before each character it
// hands out, the whole text is re-mapped through the table and the step
// number, so the text that passes is never stored as it will be compared.
class ExpectedTextScrambler {
 public:
  ExpectedTextScrambler(std::string text, std::span<const std::uint8_t, 64> table)
      : text_(std::move(text)), table_(table) {}

  // Re-maps the whole text with the current step number and hands out the
  // character at that index; nothing once the text is exhausted.
  std::optional<char32_t> next();

 private:
  std::string text_;
  std::uint8_t counter_ = 0;
  std::span<const std::uint8_t, 64> table_;
};

}  // namespace flagcheck
