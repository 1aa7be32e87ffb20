#include "util/windows_console_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "util/utf8.h"

namespace flagcheck {
namespace {

// What one read of standard input is to give: its bytes and whether a Ctrl-Z
// ended it, or nothing for the invalid-data error. A Ctrl-Z ends a read of
// standard input within a console read, whose units after it make the next.
struct Expected {
  std::optional<std::string> bytes;
  bool ctrl_z = false;
};

struct Case {
  const char* name;
  std::vector<std::u16string> reads;
  std::vector<Expected> results;
};

const Expected kInvalid{std::nullopt};

TEST(ConsoleInputDecoder, TurnsConsoleReadsIntoUtf8) {
  const std::u16string grinning = u"\xD83D\xDE00";  // U+1F600, F0 9F 98 80
  const std::vector<Case> cases = {
      {"AsciiWithTheLineEndEnterGives", {u"flag\r\n"}, {{"flag\r\n"}}},
      {"TwoAndThreeByteCharacters", {u"\u00E9\u20AC"}, {{"\xC3\xA9\xE2\x82\xAC"}}},
      {"APairInOneRead", {u"a" + grinning}, {{"a\xF0\x9F\x98\x80"}}},
      {"APairSplitAcrossReads", {u"a\xD83D", u"\xDE00z"}, {{"a"}, {"\xF0\x9F\x98\x80z"}}},
      {"ALoneHighHalfBetweenReadsOnly", {u"\xD83D", u"\xDE00"}, {{""}, {"\xF0\x9F\x98\x80"}}},
      {"CtrlZAloneEndsTheInput", {u"\x1A"}, {{"", true}}},
      {"ReadingGoesOnAfterCtrlZ", {u"ab\x1A", u"cd\r\n"}, {{"ab", true}, {"cd\r\n"}}},
      {"WhatFollowsCtrlZInItsReadIsTheNext", {u"abc\x1A" u"def\r\n"}, {{"abc", true}, {"def\r\n"}}},
      {"CtrlZFirstThenAgain", {u"\x1A" u"ab\x1A\x1A" u"cd"}, {{"", true}, {"ab", true}, {"", true}, {"cd"}}},
      {"APairAfterCtrlZ", {u"a\x1A" + grinning}, {{"a", true}, {"\xF0\x9F\x98\x80"}}},
      {"APairSplitAfterCtrlZ", {u"a\x1A\xD83D", u"\xDE00"}, {{"a", true}, {""}, {"\xF0\x9F\x98\x80"}}},
      {"ALowHalfAlone", {u"a\xDE00"}, {kInvalid}},
      {"AHighHalfBeforeACharacter", {u"\xD83Dz"}, {kInvalid}},
      {"AHighHalfBeforeTheNextReadsCharacter", {u"\xD83D", u"z"}, {{""}, kInvalid}},
      {"AHighHalfBeforeCtrlZ", {u"\xD83D\x1A"}, {kInvalid}},
  };
  for (const Case& c : cases) {
    ConsoleInputDecoder decoder;
    std::size_t i = 0;
    for (std::u16string_view units : c.reads) {
      do {
        ASSERT_LT(i, c.results.size()) << c.name << ": more reads than expected";
        auto decoded = decoder.decode(units);
        const Expected& expected = c.results[i++];
        ASSERT_EQ(decoded.has_value(), expected.bytes.has_value()) << c.name << ", read " << i;
        if (!decoded) {
          EXPECT_EQ(render(decoded.error()), "invalid data: console input is not valid UTF-16") << c.name;
          break;
        }
        EXPECT_EQ(decoded->bytes, *expected.bytes) << c.name << ", read " << i;
        EXPECT_EQ(decoded->ctrl_z, expected.ctrl_z) << c.name << ", read " << i;
        ASSERT_GT(decoded->units_used, 0u) << c.name << ", read " << i;
        units.remove_prefix(decoded->units_used);
      } while (!units.empty());
    }
    EXPECT_EQ(i, c.results.size()) << c.name << ": fewer reads than expected";
  }
}

TEST(ConsoleOutputEncoder, TurnsUtf8IntoUtf16WhereverTheTextIsCut) {
  // The prompt's emoji, a two-byte and a three-byte character, ASCII and LF.
  const std::string text = "\xF0\x9F\x91\x89 \xC3\xA9\xE2\x82\xAC ok\n";
  const std::u16string units = u"\xD83D\xDC49 \u00E9\u20AC ok\n";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ConsoleOutputEncoder encoder;
    std::u16string out = encoder.encode(text.substr(0, cut));
    out += encoder.encode(text.substr(cut));
    EXPECT_EQ(out, units) << "cut after byte " << cut;
  }
}

TEST(ConsoleOutputEncoder, GivesTheProgramsEmojiTheirUtf16) {
  // Both forms come from the compiler: the prompt's and the verdicts' emoji,
  // the 64 of the encoded line, and the characters at the edges of the first
  // plane and of the last.
  const std::string text =
      "👉🥳🤯"
      "😀😁😂😃😄😅😆😇😈😉😊😋😌😍😎😏😐😑😒😓😔😕😖😗😘😙😚😛😜😝😞😟😠😡😢😣😤😥😦😧😨😩😪😫😬😭😮😯😰😱😲😳😴😵😶😷😸😹😺😻😼😽😾😿"
      "\uFFFF\U00010000\U0010FFFF";
  const std::u16string units =
      u"👉🥳🤯"
      u"😀😁😂😃😄😅😆😇😈😉😊😋😌😍😎😏😐😑😒😓😔😕😖😗😘😙😚😛😜😝😞😟😠😡😢😣😤😥😦😧😨😩😪😫😬😭😮😯😰😱😲😳😴😵😶😷😸😹😺😻😼😽😾😿"
      u"\uFFFF\U00010000\U0010FFFF";
  ConsoleOutputEncoder encoder;
  EXPECT_EQ(encoder.encode(text), units);
}

// Every Unicode scalar value goes out to a console and comes back as itself,
// one plane at a time. Ctrl-Z is left out: typed at a console it is a key.
TEST(ConsoleText, EveryCharacterComesBackAsItself) {
  for (unsigned plane = 0; plane <= 0x10; ++plane) {
    std::string text;
    std::size_t characters = 0;
    for (char32_t c = plane << 16; c <= (plane << 16 | 0xFFFF); ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || c == kCtrlZ) continue;
      append_utf8(text, c);
      ++characters;
    }
    ConsoleOutputEncoder encoder;
    std::u16string units = encoder.encode(text);
    EXPECT_EQ(units.size(), plane == 0 ? characters : 2 * characters) << "plane " << plane;
    ConsoleInputDecoder decoder;
    auto decoded = decoder.decode(units);
    ASSERT_TRUE(decoded) << "plane " << plane << ": " << render(decoded.error());
    EXPECT_FALSE(decoded->ctrl_z);
    auto [first_wrong, _] = std::mismatch(text.begin(), text.end(), decoded->bytes.begin(), decoded->bytes.end());
    EXPECT_EQ(first_wrong, text.end()) << "plane " << plane << ": wrong from byte " << first_wrong - text.begin();
    EXPECT_EQ(decoded->bytes.size(), text.size()) << "plane " << plane;
  }
}

}  // namespace
}  // namespace flagcheck
