# The end-to-end harness forks and execs the program it tests, so a
# cross-built flagcheck is run by a harness built for this machine, beside
# this tree, through a launcher: Wine for flagcheck.exe, qemu for the ARM
# binaries, Node for WebAssembly.
include(ExternalProject)
set(native ${CMAKE_BINARY_DIR}/native)
ExternalProject_Add(native_harness
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${native}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DFLAGCHECK_WERROR=${FLAGCHECK_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target flagcheck_test
  BUILD_BYPRODUCTS ${native}/tests/flagcheck_test
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
set(FLAGCHECK_NATIVE_HARNESS ${native}/tests/flagcheck_test)

# flagcheck_launched_test(NAME LAUNCHER COMMAND... FILTER PATTERN)
# Runs the harness's tests that PATTERN selects against this tree's
# flagcheck, each run of it started by the LAUNCHER command, which
# FLAGCHECK_LAUNCHER holds one word a line: a word may hold a space.
function(flagcheck_launched_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "LAUNCHER")
  list(JOIN arg_LAUNCHER "\n" launcher)
  add_test(NAME ${name} COMMAND ${FLAGCHECK_NATIVE_HARNESS} --gtest_filter=${arg_FILTER})
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "FLAGCHECK_BINARY=$<TARGET_FILE:flagcheck>;FLAGCHECK_LAUNCHER=${launcher}")
endfunction()
