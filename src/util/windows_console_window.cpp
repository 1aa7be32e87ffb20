/*
 * Tells whether the console window belongs to this process alone, and holds such a window open
 * until one read of input returns.
 */
#include "util/windows_console_window.h"

#include <array>
#include <cstdint>

namespace flagcheck {

bool window_closes_with_run(const ConsoleAttachment& console) {
  // The count includes this process.
  return console.processes == 1 && console.input_is_console && console.output_is_console;
}

void wait_for_closing(const WriteText& write, const std::function<void()>& discard_typed,
                      const ReadSome& read_some) {
  discard_typed();
  if (!write(kClosingLine)) return;
  std::array<std::uint8_t, 64> ignored;
  static_cast<void>(read_some(ignored));
}

}  // namespace flagcheck
