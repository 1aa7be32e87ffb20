// Linked into a test build of flagcheck around the verdict and the write(2)
// beneath the standard streams: when the verdict is asked for, standard
// error gets a line saying how many bytes standard output had taken by then,
// so that a test sees whether the encoded line went out first, and whether
// the verdict was asked for at all.

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace {

std::size_t written_to_stdout = 0;

}  // namespace

extern "C" {

ssize_t __real_write(int fd, const void* bytes, size_t count);
// flagcheck::EmojiText::check() const, whose one argument is the text.
bool __real__ZNK9flagcheck9EmojiText5checkEv(const void* text);

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  const ssize_t written = __real_write(fd, bytes, count);
  if (fd == STDOUT_FILENO && written > 0) written_to_stdout += static_cast<std::size_t>(written);
  return written;
}

bool __wrap__ZNK9flagcheck9EmojiText5checkEv(const void* text) {
  char line[64];
  const int length =
      std::snprintf(line, sizeof line, "verdict asked for after %zu bytes of output\n", written_to_stdout);
  __real_write(STDERR_FILENO, line, static_cast<size_t>(length));
  return __real__ZNK9flagcheck9EmojiText5checkEv(text);
}

}  // extern "C"
