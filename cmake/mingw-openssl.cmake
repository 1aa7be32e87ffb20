# Debian ships no OpenSSL for MinGW: build it once per build tree from
# Debian's source package, and let find_package(OpenSSL) find it there.
set(FLAGCHECK_MINGW_OPENSSL ${CMAKE_BINARY_DIR}/mingw-openssl)
if(NOT EXISTS ${FLAGCHECK_MINGW_OPENSSL}/openssl/.complete)
  message(STATUS "Building OpenSSL for MinGW-w64 in ${FLAGCHECK_MINGW_OPENSSL} (a few minutes, once)")
endif()
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/build-mingw-openssl.sh ${FLAGCHECK_MINGW_OPENSSL}
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Building OpenSSL for MinGW-w64 failed; the logs are in ${FLAGCHECK_MINGW_OPENSSL}/work")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${FLAGCHECK_MINGW_OPENSSL}/openssl)
set(OPENSSL_USE_STATIC_LIBS TRUE)
