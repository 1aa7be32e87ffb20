#include "util/windows_console_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/utf8.h"

namespace flagcheck {
namespace {

// The cases that the page's console input is tested against too, from
// tests/data/windows_console_text_cases.txt (which says how they are
// written), put here by CMake: a test under WASI can open no file.
constexpr std::string_view kCases =
#include "windows_console_text_cases.inc"
    ;

// What one read of standard input is to give: its bytes and whether a Ctrl-Z
// ended it, or nothing for the invalid-data error. A Ctrl-Z ends a read of
// standard input within a console read, whose units after it make the next.
struct Expected {
  std::optional<std::string> bytes;
  bool ctrl_z = false;
};

struct Case {
  std::string name;
  std::vector<std::u16string> reads;
  std::vector<std::vector<Expected>> results;  // for each console read
};

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1))
    parts.emplace_back(text.substr(0, end));
  parts.emplace_back(text);
  return parts;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

Expected expected_read(const std::string& text) {
  if (words(text) == std::vector<std::string>{"invalid"}) return {};
  Expected expected{std::string()};
  for (const std::string& word : words(text)) {
    if (word == "^Z") {
      expected.ctrl_z = true;
    } else if (word != "-") {
      *expected.bytes += static_cast<char>(std::stoul(word, nullptr, 16));
    }
  }
  return expected;
}

std::vector<Case> cases() {
  std::vector<Case> cases;
  for (const std::string& line : split(kCases, '\n')) {
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t colon = line.find(':');
    const std::size_t arrow = line.find("->");
    Case& c = cases.emplace_back();
    c.name = line.substr(0, colon);
    for (const std::string& read : split(line.substr(colon + 1, arrow - colon - 1), '|')) {
      std::u16string& units = c.reads.emplace_back();
      for (const std::string& word : words(read)) units += static_cast<char16_t>(std::stoul(word, nullptr, 16));
    }
    for (const std::string& console_read : split(line.substr(arrow + 2), '|')) {
      std::vector<Expected>& results = c.results.emplace_back();
      for (const std::string& read : split(console_read, ',')) results.push_back(expected_read(read));
    }
  }
  return cases;
}

TEST(ConsoleInputDecoder, TurnsConsoleReadsIntoUtf8) {
  const std::vector<Case> all = cases();
  ASSERT_FALSE(all.empty());
  for (const Case& c : all) {
    ASSERT_EQ(c.reads.size(), c.results.size()) << c.name << ": a console read without its results";
    ConsoleInputDecoder decoder;
    bool invalid = false;
    for (std::size_t r = 0; r < c.reads.size() && !invalid; ++r) {
      std::u16string_view units = c.reads[r];
      std::size_t i = 0;
      do {
        ASSERT_LT(i, c.results[r].size()) << c.name << ", console read " << r << ": more reads than expected";
        auto decoded = decoder.decode(units);
        const Expected& expected = c.results[r][i++];
        ASSERT_EQ(decoded.has_value(), expected.bytes.has_value()) << c.name << ", console read " << r;
        if (!decoded) {
          EXPECT_EQ(render(decoded.error()), "invalid data: console input is not valid UTF-16") << c.name;
          invalid = true;
          break;
        }
        EXPECT_EQ(decoded->bytes, *expected.bytes) << c.name << ", console read " << r << ", read " << i;
        EXPECT_EQ(decoded->ctrl_z, expected.ctrl_z) << c.name << ", console read " << r << ", read " << i;
        ASSERT_GT(decoded->units_used, 0u) << c.name << ", console read " << r;
        units.remove_prefix(decoded->units_used);
      } while (!units.empty());
      EXPECT_EQ(i, c.results[r].size()) << c.name << ", console read " << r << ": fewer reads than expected";
    }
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
