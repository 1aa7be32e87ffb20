/*
 * Works out, without making a system call, which input mode to read in, whether a line has more to
 * come and what to do after a read.
 */
#include "util/windows_console_read.h"

#include "util/windows_console_text.h"

namespace flagcheck {

std::uint32_t console_read_mode(std::uint32_t mode) {
  return (mode | kProcessedInput | kLineInput | kEchoInput) & ~kVirtualTerminalInput;
}

bool console_line_goes_on(std::u16string_view read) {
  // The size test comes first, so back() is never called on an empty read.
  return read.size() == kConsoleReadUnits && read.back() != u'\n' && read.back() != kCtrlZ;
}

ConsoleReadStep next_console_read_step(const ConsoleRead& read) {
  if (read.units == 0 && read.aborted) return ConsoleReadStep::repeat;
  if (!read.succeeded) return ConsoleReadStep::fail;
  if (read.units == 0) return ConsoleReadStep::end_of_input;
  if (!read.valid) return ConsoleReadStep::invalid_data;
  if (read.bytes > 0) return ConsoleReadStep::deliver;
  return read.ctrl_z ? ConsoleReadStep::end_of_input : ConsoleReadStep::repeat;
}

}  // namespace flagcheck
