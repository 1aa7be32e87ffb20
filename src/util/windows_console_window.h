#pragma once

#include <functional>
#include <string_view>

#include "util/streams.h"

namespace flagcheck {

// A console window that the program has to itself, as when a Windows player
// double-clicks it: the window closes the moment the process ends, and with
// it the verdict or the error the player came for. Such a run asks for a
// key before it ends.

constexpr std::string_view kClosingLine = "Press Enter to close this window.\n";

// True when the window would close with the run: no other process (a shell)
// is attached to the console, and the player reads and types in it. A run
// with a shared console or a redirected stream ends as it always has.
bool window_closes_with_run(const ConsoleAttachment& console);

// Drops what is typed ahead, writes the closing line, then waits for one
// read of standard input: at a console, that ends with Enter, with Ctrl-Z or
// at the end of input. A second Enter pressed with the answer, or the lines
// of a paste after it, would otherwise end the wait before the player has
// read the verdict. What is read, and whether the read fails, makes no
// difference: the run's outcome is settled. A closing line that cannot be
// written is not waited on.
void wait_for_closing(const WriteText& write, const std::function<void()>& discard_typed,
                      const ReadSome& read_some);

}  // namespace flagcheck
