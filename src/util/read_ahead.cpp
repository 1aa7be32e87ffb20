/*
 * Keeps the window of untaken bytes in held_, which read_exact drains through take and refills
 * through hold once it is empty.
 */
#include "util/read_ahead.h"

#include <algorithm>

#include "util/diagnostic.h"

namespace flagcheck {

std::expected<void, IoError> ReadAhead::hold(std::size_t count) {
  if (count == 0)
    return std::unexpected(IoError{IoError::Kind::unexpected_end_of_input, "failed to fill whole buffer"});
  // Checked before end_ is set, since a larger count would let take copy from beyond held_.
  if (count > held_.size()) fatal("a read of standard input gave more bytes than were asked for");
  begin_ = 0;
  end_ = count;
  return {};
}

std::span<std::uint8_t> ReadAhead::take(std::span<std::uint8_t> buffer) {
  const std::size_t n = std::min(end_ - begin_, buffer.size());
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(begin_), n, buffer.begin());
  begin_ += n;
  // An empty rest ends read_exact's loop.
  return buffer.subspan(n);
}

}  // namespace flagcheck
