/*
 * Three tables of named cases pin down the decisions around a console read as functions of plain
 * values, so no console is opened: which input mode a read runs under, what its outcome leads to,
 * and whether the line needs another read. Each expectation streams the row's name, so a failure
 * tells which case broke and the loop still checks the rest.
 */
#include "util/windows_console_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flagcheck {
namespace {

TEST(ConsoleReadMode, LineEchoAndProcessedInputOnVirtualTerminalInputOffTheRestKept) {
  struct Case {
    const char* name;
    std::uint32_t before;
    std::uint32_t read_mode;
  };
  // In each row bit 0x200 comes out cleared, bits 0x007 come out set and the other bits pass
  // through: 0x3F7 loses 0x200 and gives 0x1F7, while 0x200 alone gives 0x007.
  const std::vector<Case> cases = {
      // Processed, line and echo input, window and mouse input, insert and
      // quick-edit mode, extended flags: a new console's mode.
      {"ANewConsole", 0x1F7, 0x1F7},
      {"VirtualTerminalInputLeftOn", 0x3F7, 0x1F7},
      {"LineAndEchoInputLeftOff", 0x1F1, 0x1F7},
      {"ProcessedInputLeftOff", 0x1F6, 0x1F7},
      {"RawWithVirtualTerminalInput", 0x200, 0x007},
      {"NothingAtAll", 0x000, 0x007},
  };
  for (const Case& c : cases) EXPECT_EQ(console_read_mode(c.before), c.read_mode) << c.name;
}

TEST(NextConsoleReadStep, RepeatsOnlyAnInterruptedReadOrHalfAPair) {
  struct Case {
    const char* name;
    ConsoleRead read;
    ConsoleReadStep step;
  };
  using enum ConsoleReadStep;
  // Units outweigh an abort: with 4 units the read is delivered although aborted is set, and only
  // without units does the abort repeat it. The abort in turn outweighs a failure. A unit that
  // gave no bytes repeats the read, unless Ctrl-Z explains it.
  const std::vector<Case> cases = {
      {"ALine", {.units = 7, .bytes = 7}, deliver},
      {"CtrlZAfterText", {.units = 3, .bytes = 2, .ctrl_z = true}, deliver},
      {"AnAbortedErrorLeftFromBeforeUnderUnits", {.aborted = true, .units = 4, .bytes = 4}, deliver},
      {"CtrlCAbortsTheRead", {.aborted = true}, repeat},
      {"CtrlCAbortsTheReadReportedAsAFailure", {.succeeded = false, .aborted = true}, repeat},
      {"TheFirstHalfOfAPairAlone", {.units = 1}, repeat},
      {"CtrlZAlone", {.units = 1, .ctrl_z = true}, end_of_input},
      {"NoUnitForNoReason", {}, end_of_input},
      {"UnpairedSurrogate", {.units = 2, .valid = false}, invalid_data},
      {"AFailedRead", {.succeeded = false}, fail},
  };
  for (const Case& c : cases) EXPECT_EQ(next_console_read_step(c.read), c.step) << c.name;
}

TEST(ConsoleLineGoesOn, OnlyAfterAReadThatFilledItsBufferMidLine) {
  const std::u16string full(kConsoleReadUnits, u'a');
  // Drops as many units from the front as it appends, so the read stays exactly kConsoleReadUnits
  // long and only its last units decide the row.
  const auto ending = [&](std::u16string_view end) { return full.substr(end.size()).append(end); };
  struct Case {
    const char* name;
    std::u16string read;
    bool goes_on;
  };
  const std::vector<Case> cases = {
      {"AShortLine", u"flag\r\n", false},
      {"NothingRead", u"", false},
      {"TextEndedByCtrlZ", u"flag\x1A", false},
      {"AFullReadMidLine", full, true},
      {"AFullReadEndingWithTheLine", ending(u"\r\n"), false},
      {"AFullReadBetweenCrAndLf", ending(u"\r"), true},
      {"AFullReadEndedByCtrlZ", ending(u"\x1A"), false},
      {"AFullReadWithCtrlZInside", ending(u"\x1A" u"a"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(console_line_goes_on(c.read), c.goes_on) << c.name;
}

}  // namespace
}  // namespace flagcheck
