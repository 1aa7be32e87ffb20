// Prepares the standard streams as flagcheck.exe does, then asks for more
// memory than there is, so that the process ends on the out-of-memory path
// with whatever the streams changed still to be put back.
//
//   exhaust_memory.exe

#include <cstdint>
#include <new>

#include "util/streams.h"

int main() {
  flagcheck::prepare_standard_streams();
  // Kept, so that the compiler cannot drop the request as unused.
  void* volatile block = ::operator new(SIZE_MAX / 4);
  static_cast<void>(block);
}
