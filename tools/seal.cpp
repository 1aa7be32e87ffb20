/*
 * Makes the parts of a generated C++ source that holds the puzzle's data. random_remap_table draws
 * a permutation of 0 to 63, seal_expected_text runs the target text backwards through it, and
 * puzzle_data_source prints both with the seed and the iteration count. The same table must go to
 * the last two, or the text no longer maps back to the target.
 */
#include "seal.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "util/expected_text.h"
#include "util/utf8.h"

namespace flagcheck {

namespace {

constexpr std::size_t kTableRowLength = 8;
// Counts characters, not bytes.
constexpr std::size_t kTextRowLength = 11;
// The section of the block (util/puzzle_data.h): its name says nothing of
// what it holds, and short enough for a PE section header's eight bytes.
constexpr std::string_view kBlockSection = ".fixed";

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  // The unsigned type keeps UTF-8 bytes of 0x80 and above from comparing as negative and being
  // escaped as control characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      // Three octal digits are the most such an escape can take, so a digit that follows in the
      // text is not drawn into it: LF and "7" become \0127, still two characters.
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);  // UTF-8 passes through as written.
    }
  }
  return out + '"';
}

std::string table_rows(std::span<const std::uint8_t, 64> table) {
  std::string out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    out += i % kTableRowLength == 0 ? "        " : " ";
    out += std::to_string(table[i]) + ',';
    if (i % kTableRowLength == kTableRowLength - 1) out += '\n';
  }
  return out;
}

std::string text_rows(std::string_view utf8) {
  // Rows are cut between decoded characters, since a cut between bytes could split one across two
  // literals.
  std::u32string chars = decode_utf8(utf8);
  std::string out;
  for (std::size_t i = 0; i < chars.size(); i += kTextRowLength) {
    std::u32string_view row = std::u32string_view(chars).substr(i, kTextRowLength);
    out += "        " + cpp_string_literal(encode_utf8(row));
    // Adjacent literals join into one, so only the last row gets the comma: 23 characters give
    // rows of 11, 11 and 1.
    out += i + kTextRowLength < chars.size() ? "\n" : ",\n";
  }
  return out;
}

}  // namespace

std::array<std::uint8_t, 64> random_remap_table() {
  std::array<std::uint8_t, 64> table;
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  std::random_device source;
  // The shuffle draws straight from the random device, so no seed exists that could repeat the
  // table.
  std::shuffle(table.begin(), table.end(), source);
  return table;
}

std::string seal_expected_text(std::string_view target, std::span<const std::uint8_t, 64> table) {
  std::array<std::uint8_t, 64> inverse;
  // Relies on the table holding each of 0 to 63 once: a larger value would write outside inverse,
  // and a repeated one would leave an entry unset.
  for (std::size_t v = 0; v < table.size(); ++v) inverse[table[v]] = static_cast<std::uint8_t>(v);
  std::u32string chars = decode_utf8(target).substr(0, kExpectedLength);
  for (std::size_t k = 0; k < chars.size(); ++k) {
    // Character k is handed out after the re-mappings of steps 0..k.
    unsigned value = chars[k] & 0x3F;
    // Undoes value = (table[value] + step) & 0x3F for steps k down to 0, the last applied first.
    // The mask makes the subtraction wrap: for k = 1 and value 0, step 1 looks up inverse[63], and
    // step 0 looks up the result unshifted.
    for (std::size_t step = k + 1; step-- > 0;) value = inverse[(value - step) & 0x3F];
    // Only the low six bits change, so a character stays within its block of 64: U+1F600 can
    // become anything up to U+1F63F.
    chars[k] = (chars[k] & ~char32_t{0x3F}) | value;
  }
  return encode_utf8(chars);
}

std::string puzzle_data_source(std::string_view seed, std::int32_t iterations,
                               std::span<const std::uint8_t, 64> table, std::string_view expected_text) {
  // The designated initializers must follow the order of SealedBlock's members, so a reordering
  // there has to be repeated here. expected_text is the sealed text, not the target, and the
  // generated view subtracts 1 to leave out the literal's terminating null.
  return std::string(kPuzzleDataMark) + " The four values only work together: reseal\n"
         "// rather than edit them.\n"
         "#include \"util/puzzle_data.h\"\n"
         "\n"
         "namespace flagcheck {\n"
         "\n"
         "extern constexpr std::string_view kSeedText = " + cpp_string_literal(seed) + ";\n" +
         "extern constexpr std::int32_t kIterationCount = " + std::to_string(iterations) + ";\n" +
         "\n"
         "namespace {\n"
         "\n"
         "[[gnu::section(\"" + std::string(kBlockSection) + "\")]] constexpr SealedBlock kSealedBlock = {\n"
         "    .opening = kBlockOpening,\n"
         "    .remap_table = {\n" + table_rows(table) + "    },\n" +
         "    .expected_text =\n" + text_rows(expected_text) + "    .closing = kBlockClosing,\n"
         "};\n"
         "\n"
         "}  // namespace\n"
         "\n"
         "constexpr const std::array<std::uint8_t, 64>& kRemapTable = kSealedBlock.remap_table;\n"
         "extern constexpr std::string_view kExpectedText{kSealedBlock.expected_text,\n"
         "                                                sizeof kSealedBlock.expected_text - 1};\n"
         "\n"
         "}  // namespace flagcheck\n";
}

}  // namespace flagcheck
