// flagcheck: asks for the puzzle's answer, shows it encrypted as a line of
// emoji, and says whether it is the one answer the puzzle accepts.

#include <expected>
#include <string>
#include <variant>

#include "driver_texts.h"
#include "util/answer_text.h"
#include "util/buffered_stdio.h"
#include "util/bytes.h"
#include "util/crypto.h"
#include "util/diagnostic.h"
#include "util/puzzle_data.h"
#include "util/streams.h"
#include "util/windows_console_window.h"

namespace flagcheck {
namespace {

using RunError = std::variant<CryptoError, IoError>;

std::expected<void, RunError> run() {
  auto key = derive_key(bytes_of(kSeedText));
  if (!key) return std::unexpected(std::move(key.error()));

  print(kPrompt);
  if (auto flushed = flush_stdout(); !flushed) return std::unexpected(std::move(flushed.error()));

  Bytes input(kInputLength, 0);
  if (auto read = read_stdin_exact(input); !read) return std::unexpected(std::move(read.error()));

  auto text = encode_answer(std::move(input), *key);
  if (!text) return std::unexpected(std::move(text.error()));
  // The line goes out before the verdict is formed; a failure to write it
  // ends the run there.
  print_line(text->utf8());
  print_line(text->check() ? kSuccessLine : kFailureLine);
  return {};
}

}  // namespace
}  // namespace flagcheck

int main() {
  using namespace flagcheck;
  prepare_standard_streams();
  int status = 0;
  if (auto outcome = run(); !outcome) {
    std::string line = "Error: ";
    line += std::visit([](const auto& error) { return render(error); }, outcome.error());
    line += '\n';
    print_diagnostic(line);
    status = 1;
  }
  if (window_closes_with_run(query_console())) wait_for_closing(write_stdout, discard_typed_input, read_stdin_some);
  return status;
}
