# Cross-builds flagcheck for 32-bit ARM Linux, hard-float, with Debian's
# g++-arm-linux-gnueabihf; the tests run under qemu-arm. Debian's baseline,
# ARMv7-A with VFP, runs on a Raspberry Pi 2 or later and on ARMv7 phones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The unit tests are linked dynamically: qemu finds their libraries here.
# The end-to-end harness execs the emulator, so it needs the full path. The
# tests run on the Raspberry Pi 2's processor, the oldest one named above.
find_program(FLAGCHECK_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FLAGCHECK_QEMU_ARM} -cpu cortex-a7 -L /usr/arm-linux-gnueabihf)

# Debian builds this glibc without static PIE (it has no rcrt1.o), so the
# static binary is linked at fixed addresses.
set(FLAGCHECK_STATIC_PIE OFF)

set(FLAGCHECK_TARGET linux-armhf CACHE STRING "")
