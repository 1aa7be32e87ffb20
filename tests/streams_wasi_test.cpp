#include "util/streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "util/buffered_stdio.h"

namespace flagcheck {
namespace {

// A WASI runtime may start the module without a standard stream: closing
// one here before the streams are prepared leaves its descriptor missing in
// the same way.

TEST(WasiStreams, AMissingStandardInputIsItsEnd) {
  ASSERT_EQ(::close(STDIN_FILENO), 0);
  prepare_standard_streams();
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(read_stdin_some(buffer), 0u);
  auto read = read_stdin_exact(buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, IoError::Kind::unexpected_end_of_input);
}

TEST(WasiStreams, WritesToAMissingStreamCountAsDone) {
  // Standard error, since GoogleTest reports on standard output.
  ASSERT_EQ(::close(STDERR_FILENO), 0);
  prepare_standard_streams();
  EXPECT_TRUE(write_stderr("lost\n"));
}

}  // namespace
}  // namespace flagcheck
