#include "util/console_window.h"

namespace flagcheck {

// A WASI program has no console window of its own (query_console says so),
// so the closing wait never runs.
void discard_typed_input() {}

}  // namespace flagcheck
