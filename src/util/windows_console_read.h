#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace flagcheck {

// The rules of reading standard input from a console that exchanges UTF-16
// (the Windows console): the input mode the reads run in, and what each
// read's result means. The platform layer makes the calls; these decide.

// Input mode flags, with the values the Windows console gives them.
constexpr std::uint32_t kProcessedInput = 0x0001;        // Ctrl-C is a signal, not a character
constexpr std::uint32_t kLineInput = 0x0002;             // a read ends at Enter, the line edited before it
constexpr std::uint32_t kEchoInput = 0x0004;             // typed text shows
constexpr std::uint32_t kVirtualTerminalInput = 0x0200;  // keys arrive as escape sequences

// The mode for the run's reads, from the one the console had: a line that
// the player sees and can fix with the usual keys, every other flag left as
// it was. Another program may have left the console without line input (a
// read would end at the first key, unseen) or with virtual-terminal input
// (an arrow key would add escape bytes to the answer).
std::uint32_t console_read_mode(std::uint32_t mode);

// Code units asked for per read: a whole typed line, so that what follows
// the 48th byte on it is not left in the console for the shell to run.
constexpr std::size_t kConsoleReadUnits = 4096;

// Whether the console still holds more of the line that a read took from:
// only when the read filled all kConsoleReadUnits and ended neither at the
// line's end nor at a Ctrl-Z. The console gives a line only once Enter has
// been pressed, so reading the rest then never waits for the player; after
// any other read, another one would.
bool console_line_goes_on(std::u16string_view read);

// What one console read came back with.
struct ConsoleRead {
  bool succeeded = true;  // what the system call said
  bool aborted = false;   // the system's last error says the read was aborted
  std::size_t units = 0;  // code units it gave
  // What those units decode to, looked at only when there are some.
  bool valid = true;
  std::size_t bytes = 0;
  bool ctrl_z = false;
};

enum class ConsoleReadStep {
  deliver,       // hand the bytes to the caller
  repeat,        // read again
  end_of_input,  // a read of no bytes
  invalid_data,  // the invalid-data error
  fail,          // the system's error
};

// Ctrl-C or Ctrl-Break ends a pending read with no unit and the aborted
// error, while the console's handler ends the process: that read is
// repeated, and so is one that gave only the first half of a surrogate pair.
// Nothing else is, so no read can be repeated without end. Only a Ctrl-Z on
// its own, or a read that gives nothing for no such reason, is the end of
// input.
ConsoleReadStep next_console_read_step(const ConsoleRead& read);

}  // namespace flagcheck
