# flagcheck.wasm end to end under Node's WASI, through pipes, by the test
# harness built for this machine.

# Streams that the WASI runtime did not provide, which only a test inside
# the module can stage: Node puts a stream that its parent left closed on
# /dev/null before the module starts.
flagcheck_test(console_wasi_test)

# The harness forks and execs, which WASI cannot, so it is built natively,
# beside this tree.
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

# Every case but one: OpenSSL for WASI loads no configuration file, as the
# module can open no file, so OPENSSL_CONF cannot take SHA-512 away from it.
add_test(NAME flagcheck_wasm_pipes
         COMMAND ${native}/tests/flagcheck_test --gtest_filter=-*/OpenSslWithoutSha512)
set_tests_properties(flagcheck_wasm_pipes PROPERTIES
                     ENVIRONMENT "FLAGCHECK_BINARY=$<TARGET_FILE:flagcheck>;FLAGCHECK_LAUNCHER=${CMAKE_CURRENT_SOURCE_DIR}/wasi.mjs")
