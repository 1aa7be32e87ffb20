/*
 * Tests read_exact against a scripted source that stands in for standard input. Each test lists
 * the reads to hand out, then looks at the buffer or the error, and where it matters at how many
 * reads were taken.
 */
#include "util/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace flagcheck {
namespace {

// A standard input that gives these reads in turn, then its end.
struct ScriptedInput {
  std::vector<std::expected<std::string, IoError>> reads;
  std::size_t calls = 0;

  std::expected<std::size_t, IoError> operator()(std::span<std::uint8_t> buffer) {
    // Zero bytes mean the end of input. The counter stays as it is, so calls counts scripted reads
    // only.
    if (calls == reads.size()) return 0;
    auto& read = reads[calls++];
    if (!read) return std::unexpected(read.error());
    EXPECT_LE(read->size(), buffer.size()) << "a read beyond the buffer";
    std::size_t n = std::min(read->size(), buffer.size());
    std::copy_n(read->begin(), n, buffer.begin());
    return n;
  }
};

std::string as_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ReadExact, GathersPiecesAndStopsOnceFull) {
  // 5 + 30 + 13 = 48 fills the buffer exactly, so the fourth read must stay untouched.
  ScriptedInput input{{std::string(5, 'a'), std::string(30, 'b'), std::string(13, 'c'), std::string("never read")}};
  std::array<std::uint8_t, 48> buffer{};
  // std::ref passes the object itself rather than a copy, so its call count can be checked
  // afterwards.
  auto read = read_exact(std::ref(input), buffer);
  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(as_text(buffer), std::string(5, 'a') + std::string(30, 'b') + std::string(13, 'c'));
  EXPECT_EQ(input.calls, 3u);
}

TEST(ReadExact, FailsWhenInputEndsEarly) {
  for (std::size_t length : {0u, 1u, 47u}) {
    ScriptedInput input{{std::string(length, 'x')}};
    std::array<std::uint8_t, 48> buffer{};
    auto read = read_exact(std::ref(input), buffer);
    ASSERT_FALSE(read) << length << " bytes";
    EXPECT_EQ(render(read.error()), "unexpected end of input: failed to fill whole buffer");
  }
}

TEST(ReadExact, EndsWithTheFirstFailedRead) {
  // The 3 and 45 bytes would fill the buffer together, so a read_exact that carried on past the
  // error would succeed.
  ScriptedInput input{{std::string("abc"), std::unexpected(IoError{IoError::Kind::invalid_data, "broken"}),
                       std::string(45, 'x')}};
  std::array<std::uint8_t, 48> buffer{};
  auto read = read_exact(std::ref(input), buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(render(read.error()), "invalid data: broken");
  EXPECT_EQ(input.calls, 2u);
}

}  // namespace
}  // namespace flagcheck
