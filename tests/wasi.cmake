# flagcheck.wasm end to end under Node's WASI, through pipes and at a
# pseudo-terminal, by the test harness built for this machine.

# Streams that the WASI runtime did not provide, which only a test inside
# the module can stage: Node puts a stream that its parent left closed on
# /dev/null before the module starts.
flagcheck_test(streams_wasi_test)

include(native_harness.cmake)
# Every case but two: OpenSSL for WASI loads no configuration file, as the
# module can open no file, so OPENSSL_CONF cannot take SHA-512 away from it;
# and WASI has no call that drops a terminal's input, so the lines of a paste
# after the answer's stay for the shell.
flagcheck_launched_test(flagcheck_wasm LAUNCHER ${CMAKE_CROSSCOMPILING_EMULATOR}
  FILTER "-*/OpenSslWithoutSha512:FlagcheckAtATerminal.DropsTheLinesOfAPasteAfterTheAnswers")
