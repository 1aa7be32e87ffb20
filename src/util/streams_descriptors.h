#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "util/io_error.h"

namespace flagcheck {

// What POSIX and WASI share beneath streams.h: the standard streams are
// descriptors 0 to 2, and one of them may be absent. Only streams_posix.cpp
// and streams_wasi.cpp include this; they each decide at start which
// streams are absent, and define read_stdin_some on read_stdin_descriptor.
// streams_descriptors.cpp defines the writes and query_console for both.

// Takes note that descriptor fd (0 to 2) is absent for the rest of the run:
// reads of it give the end of input, writes to it count as done. Only a
// stream that is not there at all is: one that is open the wrong way fails
// with EBADF too, and that is an error like any other.
void mark_absent(int fd);

// One read of standard input, repeated if a signal interrupts it: the bytes
// it gave, or the errno of its failure.
std::expected<std::size_t, int> read_stdin_descriptor(std::span<std::uint8_t> buffer);

IoError io_error_from_errno(int code);

}  // namespace flagcheck
