/*
 * Turns an answer file into the 48 bytes to check, or into an error that says what is wrong with
 * it. read_answer_file refuses what is not a regular file or is too long, loads the rest whole and
 * hands the bytes to parse_answer, whose errors start with a verb so that the file's name can go
 * before them. parse_answer takes off a byte order mark and one line end, then looks for
 * unprintable bytes, and only then judges the length.
 */
#include "answer_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "util/answer_text.h"

namespace flagcheck {

namespace {

// Far more than any answer file, little enough to read whole.
constexpr std::uintmax_t kLongestFile = 4096;
constexpr std::string_view kRule =
    "an answer is 48 printable ASCII characters, with or without a line end after them";
// The messages below also spell out 47 and 48th, so they depend on this length too.
static_assert(kInputLength == 48, "the rule above names the input's length");
// Notepad may begin a file in UTF-8 with one: it is no part of the answer,
// as it is no part of a teams file's first name.
constexpr std::array<std::uint8_t, 3> kByteOrderMark{0xEF, 0xBB, 0xBF};

// Five bytes hold "0x", two digits and the terminating null, as in 0x1f.
std::string hex(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// Spaces past the 48th character of the answer's text, named: they show as
// nothing.
std::string past_the_answer(std::span<const std::uint8_t> text, std::string_view line_end) {
  if (text.size() <= kInputLength) return "";
  const auto past = text.subspan(kInputLength);
  // Anything but spaces past the 48th character can be seen by the user, so it gets no extra
  // words.
  if (!std::ranges::all_of(past, [](std::uint8_t c) { return c == ' '; })) return "";
  // With 50 characters ending in two spaces the message gains "the last 2 spaces past the 48th";
  // with 49 it is "the last one a space past the 48th".
  const std::string words = past.size() == 1 ? "one a space" : std::to_string(past.size()) + " spaces";
  return ", the last " + words + " past the 48th" + (line_end.empty() ? "" : ", before the line end");
}

}  // namespace

std::expected<Answer, std::string> parse_answer(std::span<const std::uint8_t> file) {
  if (file.empty()) return std::unexpected("is empty; " + std::string(kRule));
  // The size is compared first because first() needs that many bytes to exist. A file holding
  // nothing but the mark goes on and is reported as having 0 characters.
  if (file.size() >= kByteOrderMark.size() && std::ranges::equal(file.first(kByteOrderMark.size()), kByteOrderMark))
    file = file.subspan(kByteOrderMark.size());
  std::string_view line_end;
  auto text = file;
  // CR LF has to be tried before LF, since it ends in LF as well: otherwise the CR would stay in
  // the text and be reported as a stray one. Only one line end is removed, so a second one is
  // found below.
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') {
    line_end = "CR LF";
    text = text.first(text.size() - 2);
  } else if (!text.empty() && text.back() == '\n') {
    line_end = "LF";
    text = text.first(text.size() - 1);
  }
  auto printable = [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; };
  if (auto bad = std::find_if_not(text.begin(), text.end(), printable); bad != text.end()) {
    const auto index = static_cast<std::size_t>(bad - text.begin());
    // Positions count from 1 and start after a byte order mark: in "ab", LF, "cd" the first line
    // ends at byte 3.
    const std::string where = "byte " + std::to_string(index + 1);
    const bool line_end_there = *bad == '\n' || (*bad == '\r' && index + 1 < file.size() && file[index + 1] == '\n');
    if (line_end_there)
      return std::unexpected("has more than one line (the first ends at " + where +
                             "); only one line end, at the end of the file, may follow the answer");
    if (*bad == '\r')
      return std::unexpected("has a carriage return without a line feed at " + where + "; a line ends in LF or CR LF");
    return std::unexpected("has " + hex(*bad) + " at " + where + ", which is not a printable ASCII character");
  }
  if (text.size() == kInputLength) return Answer{Bytes(text.begin(), text.end()), false};
  // Here the LF is itself the 48th byte, so the input is copied from file, which still has it, and
  // not from text.
  if (text.size() == kInputLength - 1 && line_end == "LF") return Answer{Bytes(file.begin(), file.end()), true};
  if (text.size() == kInputLength - 1 && line_end == "CR LF")
    return std::unexpected("has 47 characters and CR LF; 47 characters must end in LF alone");
  return std::unexpected("has " + std::to_string(text.size()) + " characters" + past_the_answer(text, line_end) + "; " +
                         std::string(kRule));
}

std::expected<Answer, std::string> read_answer_file(const std::filesystem::path& path) {
  const std::string name = path.string();
  // With an error_code these calls report failure through it instead of throwing, so it can be
  // returned as the error.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return std::unexpected("cannot read " + name + ": " + error.message());
  // This comes before the open, which could block on a named pipe.
  if (!std::filesystem::is_regular_file(status)) return std::unexpected(name + " is not a regular file");
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected("cannot read " + name + ": " + error.message());
  if (size > kLongestFile)
    return std::unexpected(name + " has " + std::to_string(size) + " bytes; " + std::string(kRule));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + name + ": " + std::strerror(errno));
  // One byte more than the limit makes the read run into the end of the file even at exactly 4096
  // bytes. If the file has grown since its size was taken and fills the buffer, eof stays unset
  // and the file is refused.
  Bytes file(kLongestFile + 1);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (in.bad() || !in.eof()) return std::unexpected("cannot read " + name);
  file.resize(static_cast<std::size_t>(in.gcount()));
  auto answer = parse_answer(file);
  if (!answer) return std::unexpected(name + " " + answer.error());
  return answer;
}

}  // namespace flagcheck
