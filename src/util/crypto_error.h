#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flagcheck {

// One entry of OpenSSL's per-thread error queue, copied out so it outlives
// the queue. Absent texts are ones the library did not give.
struct CryptoErrorEntry {
  unsigned long code = 0;
  std::optional<std::string> library;
  std::optional<std::string> function;
  std::optional<std::string> reason;
  std::string file;
  std::int32_t line = 0;
  std::optional<std::string> data;
};

// Why a key derivation or encryption failed: everything the error queue held
// at the failure, oldest first. May be empty if the library queued nothing.
struct CryptoError {
  std::vector<CryptoErrorEntry> entries;
};

// One line, whatever the entries hold: texts are quoted and escaped.
std::string render(const CryptoError& error);

}  // namespace flagcheck
