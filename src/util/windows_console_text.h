#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "util/io_error.h"

namespace flagcheck {

// Text at a console that exchanges UTF-16 rather than bytes (the Windows
// console): what its reads give becomes the UTF-8 bytes that the run counts,
// and the UTF-8 that the run writes becomes what the console takes.

// Typed at a console, Ctrl-Z ends the read it arrives in.
constexpr char16_t kCtrlZ = 0x1A;

// The bytes that one console read gave.
struct ConsoleInput {
  std::string bytes;
  // The read ended at a Ctrl-Z, which is dropped. With no bytes before it,
  // that is the end of input.
  bool ctrl_z = false;
  // The units decoded, the Ctrl-Z included: those after it make the next read.
  std::size_t units_used = 0;
};

// Turns console reads into UTF-8. A surrogate pair may arrive split across
// two reads: its first half waits for the next read. A console read that
// holds a Ctrl-Z is decoded up to it only; the caller decodes what follows
// as the next read, so that text typed after a Ctrl-Z is kept.
class ConsoleInputDecoder {
 public:
  // Fails with invalid data on a surrogate that has no partner.
  std::expected<ConsoleInput, IoError> decode(std::u16string_view units);

 private:
  char16_t pending_high_ = 0;
};

// Turns the program's UTF-8 into UTF-16 for console writes. A character cut
// at the end of one piece of text is completed by the next piece.
class ConsoleOutputEncoder {
 public:
  std::u16string encode(std::string_view utf8);

 private:
  // Kept trivially destructible: an encoder may still be in use while the
  // process ends.
  std::array<char, 4> pending_{};
  std::size_t pending_size_ = 0;
};

}  // namespace flagcheck
