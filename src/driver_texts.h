#pragma once

#include <string_view>

namespace flagcheck {

// The texts that the driver prints around the encoded line, the verdict
// lines without their line end. They are stated here alone: the C++ tests
// include this header, and the build writes the texts out for what reads
// them in other languages (tools/dump_driver_texts.cpp).
inline constexpr std::string_view kPrompt = "👉 Enter your flag: ";
inline constexpr std::string_view kSuccessLine = "🥳 You got it!";
inline constexpr std::string_view kFailureLine = "🤯 Try again!";

}  // namespace flagcheck
