// Coverage feedback for libFuzzer from g++-compiled code.
//
// The project's C++23 (std::expected, std::source_location) needs g++ 12; the
// clang 14 on the machine cannot compile it against libstdc++ 12, so the fuzz
// targets are built with g++ and linked with clang's libFuzzer runtime. g++
// instruments with -fsanitize-coverage=trace-pc,trace-cmp: libFuzzer takes the
// comparison hooks as they are, but no longer accepts trace-pc itself, so the
// link wraps __sanitizer_cov_trace_pc to this function, which counts each
// calling site in the section libFuzzer reads as extra counters.

#include <cstdint>

namespace {

constexpr std::uintptr_t kCounterCount = 1 << 16;

__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t counters[kCounterCount];

}  // namespace

extern "C" void __wrap___sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t& counter = counters[(pc ^ (pc >> 16)) % kCounterCount];
  counter = static_cast<std::uint8_t>(counter + 1);
}
