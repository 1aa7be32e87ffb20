# Builds flagcheck.wasm for WASI with Debian's clang 16, wasi-libc and the
# wasm32 libc++.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake 3.25 knows no WASI: its platform file is the project's own.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)
set(CMAKE_STRIP llvm-strip-16)
# The wasm32 libc++ is built without exceptions.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)

# clang finds wasi-libc under /usr by itself, but looks for libc++'s headers
# only beside a sysroot's own include directory. So the build makes a sysroot
# of links to where Debian puts the three, once, and hands it on to the
# projects that CMake's checks compile.
if(NOT FLAGCHECK_WASI_SYSROOT)
  set(FLAGCHECK_WASI_SYSROOT ${CMAKE_BINARY_DIR}/wasi-sysroot)
  file(MAKE_DIRECTORY ${FLAGCHECK_WASI_SYSROOT}/include/c++ ${FLAGCHECK_WASI_SYSROOT}/lib)
  foreach(link IN ITEMS include/wasm32-wasi:/usr/include/wasm32-wasi
                        include/c++/v1:/usr/lib/llvm-16/include/wasm32-wasi/c++/v1
                        lib/wasm32-wasi:/usr/lib/wasm32-wasi)
    string(REPLACE ":" ";" link ${link})
    list(GET link 0 name)
    list(GET link 1 target)
    file(CREATE_LINK ${target} ${FLAGCHECK_WASI_SYSROOT}/${name} SYMBOLIC)
  endforeach()
endif()
set(CMAKE_SYSROOT ${FLAGCHECK_WASI_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FLAGCHECK_WASI_SYSROOT)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian ships no OpenSSL for WASI: link one built from source.
set(FLAGCHECK_TARGET wasm CACHE STRING "")
