// Written by flagcheck-seal. The four values only work together: reseal
// rather than edit them.
#include "util/puzzle_data.h"

namespace flagcheck {

extern constexpr std::string_view kSeedText = "🔑";
// Another count derives another key, so the expected text below would no longer fit its answer.
extern constexpr std::int32_t kIterationCount = 100000;

namespace {

// Constant-initialised, so the block lies complete in its section, marks included, with no
// start-up code to fill it.
[[gnu::section(".fixed")]] constexpr SealedBlock kSealedBlock = {
    .opening = kBlockOpening,
    .remap_table = {
        15, 27, 5, 3, 40, 24, 32, 13,
        43, 30, 55, 47, 60, 38, 35, 48,
        20, 10, 58, 51, 14, 50, 42, 12,
        49, 61, 36, 37, 25, 33, 4, 26,
        59, 23, 39, 31, 17, 56, 28, 22,
        54, 29, 11, 18, 52, 21, 63, 1,
        0, 41, 62, 7, 6, 53, 57, 46,
        2, 34, 19, 44, 16, 9, 45, 8,
    },
    .expected_text =
        "😖😸😵😥😕😠😲😱😈😈😡"
        "😾😆😴😝😽😨😋😄😛😂😤"
        "😏😌😤😬😟😊😯😮😖😫😢"
        "😸😦😥😨😳😩😚😥😲😜😢"
        "😤😢😛😿😝😓😖😱😝😭😠"
        "😁😇😱😢😤😦😐😓😪😟😗"
        "😺😂😳😫😙😙😞😱😉😣😕"
        "😯😗😀😶😼😽😯😀😡😶😲",
    .closing = kBlockClosing,
};

}  // namespace

// Bound to the block's own table rather than a copy, so the block is the one place that defines
// the values.
constexpr const std::array<std::uint8_t, 64>& kRemapTable = kSealedBlock.remap_table;
// The view leaves out the literal's closing NUL, which sizeof counts: 353 - 1 is 352 bytes, 88
// characters of four.
extern constexpr std::string_view kExpectedText{kSealedBlock.expected_text,
                                                sizeof kSealedBlock.expected_text - 1};

}  // namespace flagcheck
