/*
 * Writes short texts into a LineBuffer and compares, in order, the pieces that reach its sink.
 * Each test builds its own Recorded, whose lambda is that sink: it counts the call, then either
 * returns an error or stores a copy of the piece. A sink error comes back through the result of
 * write or flush.
 */
#include "util/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flagcheck {
namespace {

// A buffer of the given capacity whose sink records what it is handed and
// fails from its `fail_from`-th call on (counting from 1; 0: never).
struct Recorded {
  explicit Recorded(std::size_t capacity, std::size_t fail_from = 0)
      : buffer(capacity, [this, fail_from](std::string_view piece) -> std::expected<void, IoError> {
          // Counted before the failure check, so `calls` includes failed calls, which add nothing
          // to `pieces`.
          ++calls;
          if (fail_from != 0 && calls >= fail_from)
            return std::unexpected(IoError{IoError::Kind::system, "Broken pipe", 32});
          pieces.emplace_back(piece);
          return {};
        }) {}
  std::vector<std::string> pieces;
  std::size_t calls = 0;
  // Declared last, so that what the sink writes to is constructed before the buffer and destroyed
  // after it.
  LineBuffer buffer;
};

using Pieces = std::vector<std::string>;

TEST(LineBuffer, HoldsTextUntilALineEndOrAFlush) {
  Recorded out{64};
  ASSERT_TRUE(out.buffer.write("prompt: "));
  EXPECT_EQ(out.pieces, Pieces{});
  ASSERT_TRUE(out.buffer.flush());
  EXPECT_EQ(out.pieces, Pieces{"prompt: "});

  ASSERT_TRUE(out.buffer.write("held "));
  ASSERT_TRUE(out.buffer.write("line\nrest"));
  EXPECT_EQ(out.pieces, (Pieces{"prompt: ", "held line\n"}));
  ASSERT_TRUE(out.buffer.flush());
  ASSERT_TRUE(out.buffer.flush());
  EXPECT_EQ(out.pieces, (Pieces{"prompt: ", "held line\n", "rest"})) << "an empty flush sends nothing";
}

TEST(LineBuffer, SendsEverythingUpToTheLastLineEndOfAWrite) {
  Recorded out{64};
  ASSERT_TRUE(out.buffer.write("one\ntwo\nthree"));
  EXPECT_EQ(out.pieces, Pieces{"one\ntwo\n"});
  ASSERT_TRUE(out.buffer.write("\n\n"));
  EXPECT_EQ(out.pieces, (Pieces{"one\ntwo\n", "three\n\n"}));
}

TEST(LineBuffer, SendsABufferfulAtATime) {
  Recorded exact{4};
  ASSERT_TRUE(exact.buffer.write("ab"));
  ASSERT_TRUE(exact.buffer.write("cd"));
  EXPECT_EQ(exact.pieces, Pieces{"abcd"}) << "a full buffer waited";

  Recorded out{4};
  ASSERT_TRUE(out.buffer.write("abc"));
  // The held "abc" takes "d" to make four bytes, "efgh" fills the buffer again, and "ij" stays
  // until the next line end.
  ASSERT_TRUE(out.buffer.write("defghij"));
  EXPECT_EQ(out.pieces, (Pieces{"abcd", "efgh"}));
  ASSERT_TRUE(out.buffer.write("k\n"));
  EXPECT_EQ(out.pieces, (Pieces{"abcd", "efgh", "ijk\n"}));
}

TEST(LineBuffer, AFailureSticksAndDropsWhatIsHeld) {
  Recorded out{64, 1};
  ASSERT_TRUE(out.buffer.write("prompt"));
  auto flushed = out.buffer.flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(render(flushed.error()), "system error 32: Broken pipe");
  // Even a complete line now fails without reaching the sink, as the count below shows.
  EXPECT_FALSE(out.buffer.write("line\n"));
  EXPECT_FALSE(out.buffer.flush());
  EXPECT_EQ(out.calls, 1u) << "the sink was tried again after it failed";
}

}  // namespace
}  // namespace flagcheck
