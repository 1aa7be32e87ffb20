#include "util/read_ahead.h"

#include <algorithm>

#include "util/diagnostic.h"

namespace flagcheck {

std::expected<void, IoError> ReadAhead::read_exact(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    if (begin_ == end_) {
      begin_ = end_ = 0;
      auto read = source_(held_);
      if (!read) return std::unexpected(std::move(read.error()));
      if (*read == 0)
        return std::unexpected(IoError{IoError::Kind::unexpected_end_of_input, "failed to fill whole buffer"});
      if (*read > held_.size()) fatal("a read of standard input gave more bytes than were asked for");
      end_ = *read;
    }
    const std::size_t n = std::min(end_ - begin_, buffer.size());
    std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(begin_), n, buffer.begin());
    begin_ += n;
    buffer = buffer.subspan(n);
  }
  return {};
}

}  // namespace flagcheck
