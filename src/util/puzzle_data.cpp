// Written by flagcheck-seal for the answer in tests/data/answer.txt. The four
// values only work together: reseal rather than edit them.
#include "util/puzzle_data.h"

namespace flagcheck {

extern constexpr std::string_view kSeedText = "🔑";
extern constexpr std::int32_t kIterationCount = 100000;
extern constexpr std::array<std::uint8_t, 64> kRemapTable = {
    53, 13, 61, 33, 63, 30, 29, 26,
    20, 57, 6, 32, 58, 9, 39, 59,
    17, 4, 51, 46, 28, 24, 14, 37,
    8, 3, 41, 2, 38, 0, 31, 40,
    10, 47, 56, 7, 22, 43, 21, 49,
    25, 27, 44, 11, 50, 55, 45, 42,
    16, 18, 1, 54, 19, 35, 23, 48,
    36, 62, 12, 52, 60, 34, 15, 5,
};
extern constexpr std::string_view kExpectedText =
    "😯😄😕😱😸😩😨😦😝😕😍"
    "😼😽😋😾😽😇😩😚😤😯😖"
    "😄😣😞😖😄😿😰😢😷😾😐"
    "😞😪😲😏😫😑😷😓😥😁😊"
    "😱😦😭😯😧😿😰😁😭😥😇"
    "😖😗😛😔😪😑😚😜😑😐😳"
    "😇😵😚😱😊😦😬😑😞😫😿"
    "😕😗😆😎😈😮😮😛😆😱😽";

}  // namespace flagcheck
