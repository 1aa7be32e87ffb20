#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace flagcheck {

// An owned byte string: seeds, keys, IVs, input and ciphertext all travel as one.
using Bytes = std::vector<std::uint8_t>;

// Views the bytes of a text, not its characters.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace flagcheck
