#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "util/io_error.h"

namespace flagcheck {

// Standard input's buffer, the twin of standard output's LineBuffer and the
// same on every platform: each read of the source asks for as much as the
// buffer holds, so that at a terminal one read takes the whole typed line,
// and nothing of it is left for the program that reads the terminal next.
// Held bytes are only copied out, never looked at; what no read takes goes
// with the buffer.
class ReadAhead {
 public:
  explicit ReadAhead(std::size_t capacity) : held_(capacity) {}

  // Fills the whole buffer from what is held and further reads of
  // `read_some`, or fails; an end of input before it is full fails as an
  // unexpected end of input. `read_some(span)` makes one read: the number of
  // bytes it gave, at most the span's size; 0 at the end of input. A
  // template rather than a ReadSome (streams.h), so that the read is a
  // direct call: the page's build of the program can suspend it inside that
  // read only through direct calls (web/CMakeLists.txt).
  template <typename Read>
  std::expected<void, IoError> read_exact(Read&& read_some, std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
      if (begin_ == end_) {
        std::expected<std::size_t, IoError> read = read_some(std::span<std::uint8_t>(held_));
        if (!read) return std::unexpected(std::move(read.error()));
        if (auto held = hold(*read); !held) return held;
      }
      buffer = take(buffer);
    }
    return {};
  }

 private:
  // Takes note of a read of `count` bytes into the empty buffer.
  std::expected<void, IoError> hold(std::size_t count);
  // Copies what is held into the start of `buffer`; returns what is left of it.
  std::span<std::uint8_t> take(std::span<std::uint8_t> buffer);

  std::vector<std::uint8_t> held_;
  std::size_t begin_ = 0;  // the held bytes not yet taken are [begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace flagcheck
