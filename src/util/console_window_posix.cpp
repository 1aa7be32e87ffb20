#include "util/console_window.h"

namespace flagcheck {

// A terminal here stays when the program ends (query_console reports no
// window of the program's own), so the closing wait never runs.
void discard_typed_input() {}

}  // namespace flagcheck
