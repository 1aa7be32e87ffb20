# Cross-builds flagcheck for 64-bit ARM Linux with Debian's
# g++-aarch64-linux-gnu; the tests run under qemu-aarch64. Return addresses
# are signed (-mbranch-protection), and qemu's emulation of the architected
# signing algorithm makes a run five times slower than its own cheaper one,
# which exercises the same instructions.
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
flagcheck_cross_linux(aarch64 aarch64-linux-gnu qemu-aarch64 -cpu max,pauth-impdef=on)

set(FLAGCHECK_TARGET linux-aarch64 CACHE STRING "")
