// The area where flagcheck's page build keeps the frames of its call stack
// while it waits for input (worker.js): binaryen's Asyncify unwinds them
// here, from the first free byte up to the end, and rewinds them from here
// when the player has typed. It is the program's own, so that nothing else
// writes to it; the worker finds it through its export.

#include <cstddef>
#include <cstdint>

namespace {

// Room for the frames from _start down to the read, with their locals, many
// times over; Asyncify traps rather than write past the end.
constexpr std::size_t kFramesSize = 4096;

// In the layout Asyncify reads: the next free byte, then the end. A whole
// rewind gives back what the unwind took, so next is at the start again.
struct UnwindArea {
  std::uint8_t* next;
  std::uint8_t* end;
  alignas(16) std::uint8_t frames[kFramesSize];
};

}  // namespace

extern "C" {
UnwindArea flagcheck_unwind_area = {flagcheck_unwind_area.frames, flagcheck_unwind_area.frames + kFramesSize, {}};
}
