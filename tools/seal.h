#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace flagcheck {

// A fresh permutation of 0..63, drawn from the system's random source.
std::array<std::uint8_t, 64> random_remap_table();

// The stored text that ExpectedTextScrambler (util/expected_text.h),
// re-mapping it through `table`, unfolds into the first kExpectedLength
// characters of `target` (UTF-8): every re-mapping undone, last step first.
std::string seal_expected_text(std::string_view target, std::span<const std::uint8_t, 64> table);

// How the puzzle data's source file begins, and nothing else that the tool
// is asked to replace does.
constexpr std::string_view kPuzzleDataMark = "// Written by flagcheck-seal.";

// The whole source file that holds the puzzle data, beginning with
// kPuzzleDataMark.
std::string puzzle_data_source(std::string_view seed, std::int32_t iterations,
                               std::span<const std::uint8_t, 64> table, std::string_view expected_text);

}  // namespace flagcheck
