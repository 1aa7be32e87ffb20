#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace flagcheck {

// The expected text both ways: stored scrambled in the puzzle data, unfolded
// one character at a time while the check compares, and sealed by
// flagcheck-seal so that it unfolds into the target text. The two halves are
// each other's inverse, and stand side by side so that they stay so.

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

// The stored text that ExpectedTextScrambler, re-mapping it through `table`,
// unfolds into the first kExpectedLength characters of `target` (UTF-8):
// every re-mapping undone, last step first.
std::string seal_expected_text(std::string_view target, std::span<const std::uint8_t, 64> table);

}  // namespace flagcheck
