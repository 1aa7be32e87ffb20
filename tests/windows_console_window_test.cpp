/*
 * Checks when a console window would vanish with the program, and the wait that then keeps it
 * open. The first test is a table of attachments; the others run wait_for_closing on fake streams
 * that log their calls into one string, so comparing that string checks the order and the number
 * of calls together.
 */
#include "util/windows_console_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flagcheck {
namespace {

TEST(WindowClosesWithRun, OnlyForAConsoleOfItsOwnThatItReadsAndWrites) {
  struct Case {
    const char* name;
    ConsoleAttachment console;
    bool closes;
  };
  // The number is the count of processes on the console, and the flags say whether input and
  // output are the console. Only a count of exactly 1 with both flags set closes the window; 0
  // does not.
  const std::vector<Case> cases = {
      {"DoubleClicked", {1, true, true}, true},
      {"StartedFromAShell", {2, true, true}, false},
      {"StartedThroughCmdInATerminal", {3, true, true}, false},
      {"InputFromAPipeOrFile", {1, false, true}, false},
      {"OutputToAPipeOrFile", {1, true, false}, false},
      {"NoConsoleAtAll", {}, false},
      {"AConsoleThatCountsNoProcess", {0, true, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(window_closes_with_run(c.console), c.closes) << c.name;
}

using ReadResult = std::expected<std::size_t, IoError>;

// The streams of one closing wait, and what happened on them, in order.
struct ClosingStreams {
  bool write_fails = false;
  ReadResult read_result = 2;
  std::string events;

  void wait() {
    // The callbacks capture this and append to events as they are called, so the log keeps the
    // order in which wait_for_closing uses them.
    wait_for_closing(
        [this](std::string_view text) -> std::expected<void, IoError> {
          // A failed write returns before logging, so events holds only text that was shown.
          if (write_fails) return std::unexpected(IoError{IoError::Kind::system, "The handle is invalid.", 6});
          events += "write ";
          events += text;
          return {};
        },
        [this] { events += "discard, "; },
        [this](std::span<std::uint8_t> buffer) {
          EXPECT_FALSE(buffer.empty());
          events += "read";
          return read_result;
        });
  }
};

TEST(WaitForClosing, DropsWhatIsTypedAheadSaysHowToCloseThenWaitsForOneRead) {
  // Enter with or without text before it, Ctrl-Z or the end of input, and
  // a failed read: each ends the wait after the one read.
  const std::vector<ReadResult> reads = {2, 9, 0, std::unexpected(IoError{IoError::Kind::invalid_data, "bad"})};
  for (const ReadResult& read : reads) {
    ClosingStreams streams;
    streams.read_result = read;
    streams.wait();
    // A second read would add another "read" to the log and fail the comparison, so this also
    // proves that no result, not even an error, is retried.
    EXPECT_EQ(streams.events, "discard, write Press Enter to close this window.\nread");
  }
}

TEST(WaitForClosing, DoesNotWaitWhenTheLineCannotBeShown) {
  ClosingStreams streams;
  streams.write_fails = true;
  streams.wait();
  EXPECT_EQ(streams.events, "discard, ");
}

}  // namespace
}  // namespace flagcheck
