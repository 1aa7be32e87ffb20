#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/expected_text.h"

namespace flagcheck {

// The puzzle's fixed data, written together by flagcheck-seal so that exactly
// one answer passes the check. None of it is secret: every copy of the binary
// carries it. The answer itself is not among it.

// The bytes that the key derivation starts from.
extern const std::string_view kSeedText;
// How many SHA-512 rounds the key derivation takes.
extern const std::int32_t kIterationCount;
// The permutation of 0..63 that the expected text is re-mapped through.
extern const std::array<std::uint8_t, 64>& kRemapTable;
// The expected emoji text in its stored, scrambled form.
extern const std::string_view kExpectedText;

// The two values that change from one answer to the next (flagcheck-seal
// keeps the seed and the round count), in one object: the section of its
// own that holds it in a built file is never merged with other data or
// folded into code, and the marks around it occur nowhere else in the file.
// So another answer's block written over it gives the file that a build for
// that answer would, byte for byte (tools/handout/patch.py). Every member is
// bytes, so that the layout is the same on every target.
struct SealedBlock {
  std::array<std::uint8_t, 8> opening;
  std::array<std::uint8_t, 64> remap_table;
  // Four bytes of UTF-8 for every character of the alphabet, and the NUL of
  // the string literal that initialises it.
  char expected_text[kExpectedLength * 4 + 1];
  std::array<std::uint8_t, 8> closing;
};

// Eight bytes drawn at random, which no code or other data of the program
// holds (and which say nothing of what they frame).
inline constexpr std::array<std::uint8_t, 8> kBlockOpening = {0xc3, 0xc9, 0xd7, 0xa0, 0xfc, 0x1e, 0xad, 0xd7};
inline constexpr std::array<std::uint8_t, 8> kBlockClosing = {0x54, 0x9b, 0x94, 0xba, 0xdb, 0xdf, 0xdb, 0x7e};

}  // namespace flagcheck
