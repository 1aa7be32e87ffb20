#include <windows.h>

#include <algorithm>
#include <string>
#include <type_traits>

#include "util/streams.h"
#include "util/console_text.h"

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

// Code units taken from the console per read: a whole typed line, so that
// what follows the 48th byte on it is not left for the shell to run.
constexpr std::size_t kConsoleReadUnits = 4096;

std::expected<std::size_t, IoError> read_console(HANDLE handle, std::span<std::uint8_t> buffer) {
  static ConsoleInputDecoder decoder;
  // Ctrl-Z ends the read the moment it is typed, rather than at Enter.
  CONSOLE_READCONSOLE_CONTROL control{sizeof control, 0, 1UL << kCtrlZ, 0};
  std::u16string units(kConsoleReadUnits, u'\0');
  for (;;) {
    DWORD count = 0;
    if (!::ReadConsoleW(handle, units.data(), static_cast<DWORD>(units.size()), &count, &control))
      return std::unexpected(io_error_from_last_error());
    auto input = decoder.decode(std::u16string_view(units).substr(0, count));
    if (!input) return std::unexpected(std::move(input.error()));
    if (input->bytes.empty() && (input->ctrl_z || count == 0)) return 0;
    if (input->bytes.empty()) continue;  // half a surrogate pair: the rest comes with the next read
    // What the read gave beyond the buffer lies beyond the last byte the
    // run reads, and is never looked at.
    std::size_t n = std::min(input->bytes.size(), buffer.size());
    std::copy_n(input->bytes.begin(), n, buffer.begin());
    return n;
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

// The handles are used directly, never through the C runtime, whose text
// mode would turn LF into CR LF and stop reading at 0x1A. Nothing else needs
// preparing: a write into a pipe whose reader left fails without ending the
// process.
void prepare_standard_streams() {}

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

}  // namespace flagcheck
