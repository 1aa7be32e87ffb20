# Cross-builds flagcheck for 32-bit ARM Linux, hard-float, with Debian's
# g++-arm-linux-gnueabihf; the tests run under qemu-arm, on the Raspberry Pi
# 2's processor. Debian's baseline, ARMv7-A with VFP, runs on a Raspberry Pi
# 2 or later and on ARMv7 phones.
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
flagcheck_cross_linux(arm arm-linux-gnueabihf qemu-arm -cpu cortex-a7)

# Debian builds this glibc without static PIE (it has no rcrt1.o), so the
# static binary is linked at fixed addresses.
set(FLAGCHECK_STATIC_PIE OFF)

set(FLAGCHECK_TARGET linux-armhf CACHE STRING "")
