/*
 * Feeds ReadAhead from a scripted input and checks both the bytes that read_exact delivers and the
 * size of each read it makes. A test lists the reads in a ScriptedInput, passes it to read_exact
 * with a destination array, then compares the results. The script keeps its place through the
 * length of `asked`, so successive calls on one input continue the same stream.
 */
#include "util/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace flagcheck {
namespace {

// A standard input that gives these reads in turn, then its end, and notes
// how many bytes each read asked for.
struct ScriptedInput {
  std::vector<std::expected<std::string, IoError>> reads;
  std::vector<std::size_t> asked{};

  std::expected<std::size_t, IoError> operator()(std::span<std::uint8_t> buffer) {
    // Noted first, so that the count is this read's number, starting from 1, and reads past the
    // script are recorded too.
    asked.push_back(buffer.size());
    if (asked.size() > reads.size()) return 0;
    auto& read = reads[asked.size() - 1];
    if (!read) return std::unexpected(read.error());
    EXPECT_LE(read->size(), buffer.size()) << "the script gives more than a read may";
    // The expectation above does not stop the test, so the copy is still limited to the buffer.
    std::size_t n = std::min(read->size(), buffer.size());
    std::copy_n(read->begin(), n, buffer.begin());
    return n;
  }
};

using Sizes = std::vector<std::size_t>;

std::string as_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

std::string letters(std::size_t n, char first = 'a') {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

TEST(ReadAhead, TakesAWholeLineInOneReadAndServesTheRestFromIt) {
  const std::string line = letters(100) + "\n";
  ScriptedInput input{{line, std::string("next line")}};
  ReadAhead ahead(4096);
  std::array<std::uint8_t, 48> buffer{};
  ASSERT_TRUE(ahead.read_exact(input, buffer));
  EXPECT_EQ(as_text(buffer), line.substr(0, 48));
  EXPECT_EQ(input.asked, Sizes{4096}) << "one read, for the whole buffer";

  ASSERT_TRUE(ahead.read_exact(input, buffer));
  EXPECT_EQ(as_text(buffer), line.substr(48, 48));
  EXPECT_EQ(input.asked, Sizes{4096}) << "served from what is held";

  // The line has 101 bytes and 96 are served, so five come from what is held and four from a
  // second read.
  std::array<std::uint8_t, 9> rest{};
  ASSERT_TRUE(ahead.read_exact(input, rest));
  EXPECT_EQ(as_text(rest), line.substr(96) + "next");
  EXPECT_EQ(input.asked, (Sizes{4096, 4096})) << "once empty, the whole buffer again";
}

TEST(ReadAhead, GathersShortReadsAndStopsOnceFull) {
  ScriptedInput input{{std::string(5, 'a'), std::string(30, 'b'), std::string(13, 'c'), std::string("never read")}};
  ReadAhead ahead(64);
  std::array<std::uint8_t, 48> buffer{};
  auto read = ahead.read_exact(input, buffer);
  ASSERT_TRUE(read) << render(read.error());
  EXPECT_EQ(as_text(buffer), std::string(5, 'a') + std::string(30, 'b') + std::string(13, 'c'));
  // 5 + 30 + 13 is exactly 48, so the fourth read is not made; each request is for 64, not for
  // what is missing.
  EXPECT_EQ(input.asked, (Sizes{64, 64, 64}));
}

TEST(ReadAhead, FillsMoreThanItHolds) {
  const std::string stream = letters(100);
  ScriptedInput input{{stream.substr(0, 16), stream.substr(16, 16), stream.substr(32, 16), stream.substr(48, 16)}};
  ReadAhead ahead(16);
  std::array<std::uint8_t, 40> buffer{};
  ASSERT_TRUE(ahead.read_exact(input, buffer));
  EXPECT_EQ(as_text(buffer), stream.substr(0, 40));
  // 16 + 16 + 8 bytes fill the 40, so the fourth scripted read stays unused.
  EXPECT_EQ(input.asked, (Sizes{16, 16, 16}));
}

TEST(ReadAhead, FailsWhenInputEndsEarly) {
  // Nothing at all, a single byte, and one byte short of the 48 wanted.
  for (std::size_t length : {0u, 1u, 47u}) {
    ScriptedInput input{{std::string(length, 'x')}};
    ReadAhead ahead(4096);
    std::array<std::uint8_t, 48> buffer{};
    auto read = ahead.read_exact(input, buffer);
    ASSERT_FALSE(read) << length << " bytes";
    EXPECT_EQ(render(read.error()), "unexpected end of input: failed to fill whole buffer");
  }
}

TEST(ReadAhead, EndsWithTheFirstFailedRead) {
  // The reads around the error add up to 48 bytes, so carrying on past it would fill the buffer.
  ScriptedInput input{{std::string("abc"), std::unexpected(IoError{IoError::Kind::invalid_data, "broken"}),
                       std::string(45, 'x')}};
  ReadAhead ahead(4096);
  std::array<std::uint8_t, 48> buffer{};
  auto read = ahead.read_exact(input, buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(render(read.error()), "invalid data: broken");
  EXPECT_EQ(input.asked.size(), 2u);
}

}  // namespace
}  // namespace flagcheck
