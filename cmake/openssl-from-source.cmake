# The binaries that are handed out link a trimmed static OpenSSL built from
# Debian's source package by tools/build-openssl.sh, configured as
# tools/targets.json says for the target that FLAGCHECK_TARGET names (the
# hand-out presets and the cross toolchain files set it). Every build tree of
# the machine shares one build per target, configure line and pinned source,
# in the user's cache.
set(FLAGCHECK_TARGET "" CACHE STRING
    "Link OpenSSL built from source for this target of tools/targets.json; empty: the system's OpenSSL")
if(NOT FLAGCHECK_TARGET)
  if(FLAGCHECK_STATIC)
    message(FATAL_ERROR "A fully static build links OpenSSL built from source: set FLAGCHECK_TARGET "
                        "(the static and bench-static presets do)")
  endif()
  return()
endif()

set(table_file ${PROJECT_SOURCE_DIR}/tools/targets.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table_file})
file(READ ${table_file} table)
string(JSON count LENGTH "${table}" targets)
set(names "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${table}" targets ${index} name)
  list(APPEND names ${name})
endforeach()
if(NOT FLAGCHECK_TARGET IN_LIST names)
  list(JOIN names ", " names)
  message(FATAL_ERROR "FLAGCHECK_TARGET ${FLAGCHECK_TARGET} is no target of tools/targets.json: ${names}")
endif()

# A build is what configured it and what it was built from: the target's
# whole configure line, which the script makes from the table and the
# options that every target gets, and the pinned source with the script's
# edits of it, which it prints after the line. So a change of a target's
# options, of the trimmed set or of an edit builds anew, and a change of the
# script's comments does not.
set(script ${PROJECT_SOURCE_DIR}/tools/build-openssl.sh)
set(pin_file ${PROJECT_SOURCE_DIR}/tools/openssl-source)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${pin_file})
execute_process(COMMAND ${script} --configure-line ${FLAGCHECK_TARGET}
                OUTPUT_VARIABLE configure_line RESULT_VARIABLE printed)
if(NOT printed EQUAL 0)
  message(FATAL_ERROR "tools/build-openssl.sh gives no configure line for ${FLAGCHECK_TARGET}")
endif()
file(STRINGS ${pin_file} tarball REGEX "^openssl_")
string(SHA256 key "${configure_line}${tarball}")
string(SUBSTRING ${key} 0 16 key)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cache $ENV{XDG_CACHE_HOME})
else()
  set(cache $ENV{HOME}/.cache)
endif()
set(openssl_dir ${cache}/flagcheck/openssl/${FLAGCHECK_TARGET}-${key})

# The script builds only the pinned source, and refuses another in one line.
if(NOT IS_DIRECTORY ${openssl_dir})
  message(STATUS "Building OpenSSL for ${FLAGCHECK_TARGET} in ${openssl_dir} (a few minutes, once)")
endif()
execute_process(COMMAND ${script} ${FLAGCHECK_TARGET} ${openssl_dir} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Building OpenSSL for ${FLAGCHECK_TARGET} failed")
endif()

# A new build of OpenSSL lies elsewhere: forget where the last one was found.
if(NOT "${openssl_dir}" STREQUAL "${FLAGCHECK_OPENSSL_FOUND_IN}")
  unset(OPENSSL_INCLUDE_DIR CACHE)
  unset(OPENSSL_CRYPTO_LIBRARY CACHE)
  unset(OPENSSL_SSL_LIBRARY CACHE)
  unset(LIB_EAY CACHE)
  unset(SSL_EAY CACHE)
  unset(FLAGCHECK_OPENSSL_HAS_SM4 CACHE)
  set(FLAGCHECK_OPENSSL_FOUND_IN ${openssl_dir} CACHE INTERNAL "")
endif()
# A cross toolchain searches only below its roots, so this one is a root too.
list(APPEND CMAKE_FIND_ROOT_PATH ${openssl_dir})
set(OPENSSL_ROOT_DIR ${openssl_dir})
set(OPENSSL_USE_STATIC_LIBS TRUE)

# The libraries hold the compiler's intermediate code (tools/build-openssl.sh),
# which the link of each program compiles to machine code in one optimisation.
# The program's own code is not part of it: that made the key derivation no
# faster (doc/performance.md), and the fault injection's --wrap reaches no
# call made within it. GCC 12, inlining OpenSSL's BN_MONT_CTX_free across
# files there, takes the free that it makes only of a context it allocated
# itself for one of a context inside another object, a false alarm.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-Wno-free-nonheap-object)
endif()
# The two types of CRYPTO_ONCE on Windows, for which tools/build-openssl.sh
# compiles OpenSSL without type-based aliasing, are reported all the same.
if(WIN32)
  add_link_options(-Wno-lto-type-mismatch)
endif()
