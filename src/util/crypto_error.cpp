/*
 * Renders a CryptoError as one line of text, with its entries in queue order inside brackets. Text
 * fields are quoted and escaped, so a line break or quote in a library message can't break up the
 * line.
 */
#include "util/crypto_error.h"

#include <cstdio>

namespace flagcheck {

namespace {

void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned, so that bytes of 0x80 and above don't compare as less than 0x20; they pass through
  // unchanged and UTF-8 stays whole.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Room for a backslash, x, two hex digits and the terminating null: byte 0x1B becomes
          // \x1b.
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void append_text_field(std::string& out, const char* label, const std::optional<std::string>& text) {
  // An unset field leaves out its label too.
  if (!text) return;
  out += ", ";
  out += label;
  out += ": ";
  append_quoted(out, *text);
}

void append_entry(std::string& out, const CryptoErrorEntry& entry) {
  out += "{code: " + std::to_string(entry.code);
  append_text_field(out, "library", entry.library);
  append_text_field(out, "function", entry.function);
  append_text_field(out, "reason", entry.reason);
  append_text_field(out, "file", entry.file);
  out += ", line: " + std::to_string(entry.line);
  append_text_field(out, "data", entry.data);
  out += '}';
}

}  // namespace

std::string render(const CryptoError& error) {
  std::string out = "OpenSSL error queue: [";
  for (std::size_t i = 0; i < error.entries.size(); ++i) {
    if (i > 0) out += ", ";
    append_entry(out, error.entries[i]);
  }
  out += ']';
  return out;
}

}  // namespace flagcheck
