#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace flagcheck {

// The puzzle's fixed data, written together by flagcheck-seal so that exactly
// one answer passes the check. None of it is secret: every copy of the binary
// carries it. The answer itself is not among it.

// The bytes that the key derivation starts from.
extern const std::string_view kSeedText;
// How many SHA-512 rounds the key derivation takes.
extern const std::int32_t kIterationCount;
// The permutation of 0..63 that the expected text is re-mapped through.
extern const std::array<std::uint8_t, 64> kRemapTable;
// The expected emoji text in its stored, scrambled form.
extern const std::string_view kExpectedText;

}  // namespace flagcheck
