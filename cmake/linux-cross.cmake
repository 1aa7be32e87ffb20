# What the toolchain files of the Linux targets cross-built with Debian's
# compilers share: the compilers for TRIPLET, the target's libraries under
# /usr/TRIPLET as the only root searched, and qemu-user's QEMU, found as
# FLAGCHECK_QEMU, as the emulator that runs the tests, with the remaining
# arguments. The unit tests are linked dynamically, so qemu is told where
# their libraries are; the end-to-end harness execs the emulator, so it is
# named by its full path.
macro(flagcheck_cross_linux processor triplet qemu)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})

  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

  find_program(FLAGCHECK_QEMU ${qemu} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FLAGCHECK_QEMU} ${ARGN} -L /usr/${triplet})
endmacro()
