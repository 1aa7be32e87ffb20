#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "util/io_error.h"
#include "util/streams.h"

namespace flagcheck {

// Standard output's buffer, the same on every platform: text is held until a
// line end is written (then everything up to the last line end goes out),
// until a buffer's worth is held, or until an explicit flush. The first
// failure of the sink sticks, as a C stream's error flag does: what is held
// is dropped and every later write and flush reports that failure.
class LineBuffer {
 public:
  LineBuffer(std::size_t capacity, WriteText sink) : capacity_(capacity), sink_(std::move(sink)) {}

  std::expected<void, IoError> write(std::string_view text);
  std::expected<void, IoError> flush();

 private:
  // Hands the first `count` held bytes to the sink.
  std::expected<void, IoError> send(std::size_t count);

  std::size_t capacity_;
  WriteText sink_;
  std::string held_;
  std::optional<IoError> failure_;
};

}  // namespace flagcheck
