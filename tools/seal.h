#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "util/bytes.h"
#include "util/emoji_text.h"

namespace flagcheck {

// The answer as the checker reads it from a player.
struct Answer {
  Bytes input;  // the 48 bytes that are checked
  // 47 characters and LF: only a terminal whose Enter sends LF alone can
  // type it, which a Windows console does not (it sends CR LF).
  bool needs_lf_enter = false;
};

// Reads the answer from an answer file. The form every terminal can type is
// 48 printable ASCII characters: the player types them and presses Enter, and
// the line end, which the file may hold too, falls after the 48th byte and is
// never read. 47 printable characters and LF is accepted as well, for a
// puzzle played on Linux and macOS only.
std::expected<Answer, std::string> validate_answer(std::span<const std::uint8_t> file);

// A fresh permutation of 0..63, drawn from the system's random source.
std::array<std::uint8_t, 64> random_remap_table();

// The stored text that the check, re-mapping it through `table`, unfolds
// into `target`: every re-mapping undone, last step first.
std::string seal_expected_text(const EmojiText& target, std::span<const std::uint8_t, 64> table);

// The whole source file that holds the puzzle data.
std::string puzzle_data_source(std::string_view seed, std::int32_t iterations,
                               std::span<const std::uint8_t, 64> table, std::string_view expected_text);

}  // namespace flagcheck
