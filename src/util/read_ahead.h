#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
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
  // One read: the number of bytes it gave, at most the span's size; 0 at
  // the end of input.
  using Source = std::function<std::expected<std::size_t, IoError>(std::span<std::uint8_t>)>;

  ReadAhead(std::size_t capacity, Source source) : held_(capacity), source_(std::move(source)) {}

  // Fills the whole buffer from what is held and further reads, or fails;
  // an end of input before it is full fails as an unexpected end of input.
  std::expected<void, IoError> read_exact(std::span<std::uint8_t> buffer);

 private:
  std::vector<std::uint8_t> held_;
  std::size_t begin_ = 0;  // the held bytes not yet taken are [begin_, end_)
  std::size_t end_ = 0;
  Source source_;
};

}  // namespace flagcheck
