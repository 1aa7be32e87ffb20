#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "util/bytes.h"

namespace flagcheck {

// The answer as the checker reads it from a player who types it and presses
// Enter.
struct Answer {
  Bytes input;  // the 48 bytes that are checked
  // 47 characters and LF: only a terminal whose Enter sends LF alone can
  // type it, which a Windows console does not (it sends CR LF).
  bool needs_lf_enter = false;
};

// Reads an answer from the bytes of an answer file. The form every terminal
// can type is 48 printable ASCII characters: the player types them and
// presses Enter, and the line end, which the file may hold too (LF, or CR LF
// as Windows editors save it), falls after the 48th byte and is never read.
// 47 printable characters and LF is accepted as well, for a puzzle that no
// Windows console player will type. A byte order mark first is no part of
// the answer. The error says what is wrong, to follow the file's name.
std::expected<Answer, std::string> parse_answer(std::span<const std::uint8_t> file);

// Reads the answer file at `path` as parse_answer does. It must be a regular
// file; the error is one line that names it.
std::expected<Answer, std::string> read_answer_file(const std::filesystem::path& path);

}  // namespace flagcheck
