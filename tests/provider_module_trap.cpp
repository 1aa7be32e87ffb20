// Stands in for an OpenSSL provider module that a player's configuration
// names. Loading it ends the process with status 77, so a test can tell
// whether a binary ever loaded it.

#include <unistd.h>

namespace {

[[gnu::constructor]] void end_on_load() { ::_exit(77); }

}  // namespace
