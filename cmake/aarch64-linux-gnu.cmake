# Cross-builds flagcheck for 64-bit ARM Linux with Debian's
# g++-aarch64-linux-gnu; the tests run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The unit tests are linked dynamically: qemu finds their libraries here.
# The end-to-end harness execs the emulator, so it needs the full path.
# Return addresses are signed (-mbranch-protection), and qemu's emulation of
# the architected signing algorithm makes a run five times slower than its
# own cheaper one, which exercises the same instructions.
find_program(FLAGCHECK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FLAGCHECK_QEMU_AARCH64} -cpu max,pauth-impdef=on -L /usr/aarch64-linux-gnu)

set(FLAGCHECK_TARGET linux-aarch64 CACHE STRING "")
