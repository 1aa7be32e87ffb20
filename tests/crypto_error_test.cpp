/*
 * Pins the exact text that render gives for a CryptoError: a full entry, a sparse one and an empty
 * queue.
 */
#include "util/crypto_error.h"

#include <gtest/gtest.h>

namespace flagcheck {
namespace {

TEST(RenderCryptoError, ListsEntriesOnOneLineWithEscapedTexts) {
  // The data text mixes characters that have a short escape (quote, backslash, newline, tab) with
  // two that come out as \x and two hex digits.
  CryptoError error;
  error.entries.push_back({.code = 50856204,
                           .library = "digital envelope routines",
                           .function = "inner_evp_generic_fetch",
                           .reason = "unsupported",
                           .file = "crypto/evp/evp_fetch.c",
                           .line = 386,
                           .data = "say \"hi\"\\\nnext\tline\x01\x7f"});
  // Empty texts are left out of the rendered entry, while the code, the file and even a line of -1
  // are shown.
  error.entries.push_back(
      {.code = 7, .library = {}, .function = {}, .reason = {}, .file = "x.c", .line = -1, .data = {}});
  EXPECT_EQ(render(error),
            "OpenSSL error queue: [{code: 50856204, library: \"digital envelope routines\", "
            "function: \"inner_evp_generic_fetch\", reason: \"unsupported\", file: \"crypto/evp/evp_fetch.c\", "
            "line: 386, data: \"say \\\"hi\\\"\\\\\\nnext\\tline\\x01\\x7f\"}, {code: 7, file: \"x.c\", line: -1}]");
}

TEST(RenderCryptoError, ShowsAnEmptyQueue) { EXPECT_EQ(render(CryptoError{}), "OpenSSL error queue: []"); }

}  // namespace
}  // namespace flagcheck
