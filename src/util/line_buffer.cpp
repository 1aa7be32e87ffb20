/*
 * Gathers text in held_ and passes it to the sink in order through send, the one place that
 * records a failure.
 */
#include "util/line_buffer.h"

namespace flagcheck {

std::expected<void, IoError> LineBuffer::write(std::string_view text) {
  if (failure_) return std::unexpected(*failure_);
  held_ += text;
  // With a capacity of 4, ten bytes go out as two sends of 4, and 2 stay held.
  while (held_.size() >= capacity_) {
    if (auto sent = send(capacity_); !sent) return sent;
  }
  if (std::size_t line_end = held_.rfind('\n'); line_end != std::string::npos) return send(line_end + 1);
  return {};
}

std::expected<void, IoError> LineBuffer::flush() {
  if (failure_) return std::unexpected(*failure_);
  return send(held_.size());
}

std::expected<void, IoError> LineBuffer::send(std::size_t count) {
  if (count == 0) return {};
  if (auto sent = sink_(std::string_view(held_).substr(0, count)); !sent) {
    failure_ = sent.error();
    held_.clear();
    return sent;
  }
  // Erased only once the sink has taken them.
  held_.erase(0, count);
  return {};
}

}  // namespace flagcheck
