# WASI for CMake 3.25, which has no platform file of its own for it: programs
# are .wasm modules, libraries static archives only.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
# Searched under each root of the toolchain: the sysroot, and OpenSSL's.
set(CMAKE_SYSTEM_PREFIX_PATH /)
