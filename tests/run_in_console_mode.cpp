// Runs a program on this console after setting the console's input mode, as
// a program run before it might have left it, then says which mode the
// console has once the program has ended, and ends with its exit status.
//
//   run_in_console_mode.exe MODE PROGRAM [PROMPT_BYTES]
//
// MODE is hexadecimal. With PROMPT_BYTES, the program's standard output is a
// pipe that is closed once that many bytes have come through it, so that its
// next write fails; they are passed on to this program's own output.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BOOL WINAPI outlive_ctrl_c(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: run_in_console_mode.exe MODE PROGRAM [PROMPT_BYTES]\n");
    return 2;
  }
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const DWORD mode = std::strtoul(argv[1], nullptr, 16);
  if (!::SetConsoleMode(input, mode)) {
    std::fprintf(stderr, "run_in_console_mode: SetConsoleMode(0x%lX) failed: error %lu\n", mode, ::GetLastError());
    return 2;
  }
  DWORD set = 0;
  ::GetConsoleMode(input, &set);
  std::printf("console mode before the run: 0x%lX\n", set);
  // Ctrl-C typed at the console is for the program; this one stays to report.
  ::SetConsoleCtrlHandler(outlive_ctrl_c, TRUE);
  std::fflush(stdout);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  HANDLE reader = nullptr;
  if (argc == 4) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE writer = nullptr;
    if (!::CreatePipe(&reader, &writer, &inherited, 0)) return 2;
    ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writer;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  std::string command = "\"";
  command += argv[2];
  command += '"';
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "run_in_console_mode: CreateProcess failed: error %lu\n", ::GetLastError());
    return 2;
  }
  if (reader != nullptr) {
    ::CloseHandle(startup.hStdOutput);
    std::string prompt(std::strtoul(argv[3], nullptr, 10), '\0');
    DWORD got = 0;
    for (std::size_t at = 0; at < prompt.size(); at += got)
      if (!::ReadFile(reader, prompt.data() + at, static_cast<DWORD>(prompt.size() - at), &got, nullptr)) return 2;
    ::CloseHandle(reader);
    std::printf("%s\n", prompt.c_str());
    std::fflush(stdout);
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  DWORD after = 0;
  ::GetConsoleMode(input, &after);
  std::printf("console mode after the run: 0x%lX\n", after);
  return static_cast<int>(status);
}
