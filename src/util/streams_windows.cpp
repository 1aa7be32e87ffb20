#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "util/streams.h"

#include "util/windows_console_read.h"
#include "util/windows_console_text.h"

namespace flagcheck {

namespace {

// The system's text for an error, as UTF-8 on one line.
IoError io_error_from_last_error(DWORD code = ::GetLastError()) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  ConsoleInputDecoder decoder;
  if (length > 0) {
    auto decoded = decoder.decode(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
    if (decoded) message = std::move(decoded->bytes);
  }
  ::LocalFree(text);
  for (char& c : message)
    if (c == '\r' || c == '\n') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  if (message.empty()) message = "unknown error";
  return {IoError::Kind::system, message, static_cast<std::int64_t>(code)};
}

bool absent(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// GetFileType calls the NUL device a character device too; only a console
// has a console mode.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// What console reads took and the run has not yet been handed. A read takes
// a whole typed line, which the console would otherwise keep for whoever
// reads it next, the shell included. The caller's span may be smaller than
// the line decoded (a unit can give three bytes), so the rest of the bytes
// waits here; so do the units after a Ctrl-Z, which make the next read. Both
// are handed out before the console is read again.
struct ConsoleLine {
  std::string bytes;
  std::size_t handed_out = 0;
  std::u16string units;
  // The last read from the console stopped short of its line's end.
  bool goes_on = false;
};

ConsoleLine& console_line() {
  static ConsoleLine line;
  return line;
}

std::size_t hand_out(ConsoleLine& line, std::span<std::uint8_t> buffer) {
  const std::size_t n = std::min(line.bytes.size() - line.handed_out, buffer.size());
  std::copy_n(line.bytes.begin() + static_cast<std::ptrdiff_t>(line.handed_out), n, buffer.begin());
  line.handed_out += n;
  return n;
}

// One read from the console, and the system's last error after it.
struct UnitsRead {
  ConsoleRead read;
  DWORD code;
};

// Reads the console into line.units, in place of what they held.
UnitsRead read_units(HANDLE handle, ConsoleLine& line) {
  // Ctrl-Z ends the read the moment it is typed, rather than at Enter, where
  // the console can: with standard output redirected it cannot.
  CONSOLE_READCONSOLE_CONTROL control{sizeof control, 0, 1UL << kCtrlZ, 0};
  line.units.assign(kConsoleReadUnits, u'\0');
  DWORD count = 0;
  // A read that succeeds leaves the last error as it was: an old error must
  // not pass for the abort of this one.
  ::SetLastError(ERROR_SUCCESS);
  const BOOL succeeded = ::ReadConsoleW(handle, line.units.data(), static_cast<DWORD>(line.units.size()), &count,
                                        &control);
  const DWORD code = ::GetLastError();
  line.units.resize(succeeded ? count : 0);
  line.goes_on = console_line_goes_on(line.units);
  return {{.succeeded = succeeded != 0, .aborted = code == ERROR_OPERATION_ABORTED, .units = line.units.size()},
          code};
}

std::expected<std::size_t, IoError> read_console(HANDLE handle, std::span<std::uint8_t> buffer) {
  ConsoleLine& line = console_line();
  if (line.handed_out < line.bytes.size()) return hand_out(line, buffer);
  static ConsoleInputDecoder decoder;
  for (;;) {
    // Units left after a Ctrl-Z come before another read from the console.
    UnitsRead got{{.units = line.units.size()}, ERROR_SUCCESS};
    if (line.units.empty()) got = read_units(handle, line);
    ConsoleRead& read = got.read;
    std::expected<ConsoleInput, IoError> input;
    if (read.units > 0) {
      input = decoder.decode(line.units);
      read.valid = input.has_value();
      if (input) {
        read.bytes = input->bytes.size();
        read.ctrl_z = input->ctrl_z;
        line.units.erase(0, input->units_used);
      }
    }
    switch (next_console_read_step(read)) {
      case ConsoleReadStep::deliver:
        line.bytes = std::move(input->bytes);
        line.handed_out = 0;
        return hand_out(line, buffer);
      case ConsoleReadStep::repeat:
        continue;
      case ConsoleReadStep::end_of_input:
        return 0;
      case ConsoleReadStep::invalid_data:
        return std::unexpected(std::move(input.error()));
      case ConsoleReadStep::fail:
        return std::unexpected(io_error_from_last_error(got.code));
    }
  }
}

std::expected<std::size_t, IoError> read_file(HANDLE handle, std::span<std::uint8_t> buffer) {
  DWORD count = 0;
  if (::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) return count;
  DWORD code = ::GetLastError();
  // A pipe whose writer has closed is the end of input.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  return std::unexpected(io_error_from_last_error(code));
}

// Writes every unit, however few each call takes: UTF-16 to a console,
// bytes to anything else.
template <typename Unit>
std::expected<void, IoError> write_all(HANDLE handle, std::basic_string_view<Unit> rest) {
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(rest.size());
    BOOL done = std::is_same_v<Unit, char16_t> ? ::WriteConsoleW(handle, rest.data(), size, &written, nullptr)
                                               : ::WriteFile(handle, rest.data(), size, &written, nullptr);
    if (!done) return std::unexpected(io_error_from_last_error());
    rest.remove_prefix(written);
  }
  return {};
}

std::expected<void, IoError> write_handle(DWORD which, ConsoleOutputEncoder& encoder, std::string_view bytes) {
  HANDLE handle = ::GetStdHandle(which);
  if (absent(handle)) return {};
  if (is_console(handle)) return write_all(handle, std::u16string_view(encoder.encode(bytes)));
  return write_all(handle, bytes);
}

}  // namespace

static_assert(kProcessedInput == ENABLE_PROCESSED_INPUT && kLineInput == ENABLE_LINE_INPUT &&
              kEchoInput == ENABLE_ECHO_INPUT && kVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);

namespace {

// Standard input's console and the mode it had before the run changed it.
HANDLE mode_changed_on = nullptr;
DWORD mode_before = 0;

void restore_console_mode() {
  if (mode_changed_on != nullptr) ::SetConsoleMode(mode_changed_on, mode_before);
}

extern "C" void restore_console_mode_at_abort(int) { restore_console_mode(); }

// Called by Windows as the process detaches, which Ctrl-C's default handling
// passes through (ExitProcess) but the C runtime's exit handlers do not.
// (Wine calls no such callback of a program at its end.)
void NTAPI restore_console_mode_at_detach(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_DETACH) restore_console_mode();
}

}  // namespace

// The loader calls the callbacks that the image's .CRT$XL* sections list
// (the C runtime's own come first, in .CRT$XLC and .CRT$XLD).
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK flagcheck_restore_console_mode_at_detach = restore_console_mode_at_detach;

// The handles are used directly, never through the C runtime, whose text
// mode would turn LF into CR LF and stop reading at 0x1A. A write into a pipe
// whose reader left fails without ending the process.
//
// The console's input mode is shared with every program on it, and is set
// for the whole run rather than around each read: the closing wait reads
// under it too, and the old mode is put back at exit, which every way the run
// ends itself passes through (the end of main and fatal()'s exit alike), at
// an abort (exhausted memory), which passes by atexit but raises SIGABRT, and
// as the process detaches, which Ctrl-C's default ending passes through.
void prepare_standard_streams() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (absent(input) || !::GetConsoleMode(input, &mode)) return;
  const DWORD wanted = console_read_mode(mode);
  if (wanted == mode || !::SetConsoleMode(input, wanted)) return;
  mode_changed_on = input;
  mode_before = mode;
  std::atexit(restore_console_mode);
  std::signal(SIGABRT, restore_console_mode_at_abort);
}

std::expected<std::size_t, IoError> read_stdin_some(std::span<std::uint8_t> buffer) {
  HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  if (absent(handle)) return 0;
  if (is_console(handle)) return read_console(handle, buffer);
  return read_file(handle, buffer);
}

std::expected<void, IoError> write_stdout(std::string_view bytes) {
  static ConsoleOutputEncoder encoder;
  return write_handle(STD_OUTPUT_HANDLE, encoder, bytes);
}

std::expected<void, IoError> write_stderr(std::string_view bytes) {
  static ConsoleOutputEncoder encoder;
  return write_handle(STD_ERROR_HANDLE, encoder, bytes);
}

ConsoleAttachment query_console() {
  // Asked for room for two, it still says how many there are.
  DWORD ids[2];
  return {::GetConsoleProcessList(ids, 2), is_console(::GetStdHandle(STD_INPUT_HANDLE)),
          is_console(::GetStdHandle(STD_OUTPUT_HANDLE))};
}

// What reads took and the run was not handed waits in console_line(). A line
// longer than one read keeps its tail in the console, where no flush reaches
// it and the shell would read it next, so it is read to its end and dropped;
// then the key presses that no read has taken are dropped from the console's
// input queue.
void discard_typed_input() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ConsoleLine& line = console_line();
  while (line.goes_on) read_units(input, line);
  line = {};
  ::FlushConsoleInputBuffer(input);
}

}  // namespace flagcheck
