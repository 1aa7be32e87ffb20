# flagcheck.exe end to end under Wine: through pipes, by the test harness
# built for this machine, and at a real Wine console driven in tmux.

include(native_harness.cmake)

# The cases Wine can stage as Windows would. A standard stream that the
# parent left closed is not one: Wine hands the program a handle whose every
# read or write fails, where Windows gives no handle at all.
set(pipe_cases FortyEightBytes OnlyTheFirstFortyEightOfAHundredBytesCount ZeroBytesInTheInputCountLikeAnyOther
    TheAnswerWins AOneByteChangeLoses LineEndsAndCtrlZAreData FortySevenBytes NoBytes
    OutputPipeAlreadyClosed ReaderLeavesAfterThePrompt)
list(TRANSFORM pipe_cases PREPEND "Cases/FlagcheckRun.WritesExactlyWhatItShould/")
list(JOIN pipe_cases ":" pipe_filter)
flagcheck_launched_test(flagcheck_exe_pipes LAUNCHER ${FLAGCHECK_WINE}
  FILTER "${pipe_filter}:FlagcheckRun.GivesTheSameLineForTheSameInput:FlagcheckBinary.*")

# Sets the console's input mode as another program might have left it, then
# runs flagcheck.exe on the same console.
add_executable(run_in_console_mode run_in_console_mode.cpp)
target_link_libraries(run_in_console_mode PRIVATE flagcheck_warnings)
# Ends on the out-of-memory path after preparing the streams as flagcheck.exe
# does, which no run of flagcheck.exe itself can be made to reach.
add_executable(exhaust_memory exhaust_memory.cpp)
target_link_libraries(exhaust_memory PRIVATE flagcheck_core flagcheck_warnings)
add_test(NAME flagcheck_exe_console
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_console_test.sh ${FLAGCHECK_WINE} $<TARGET_FILE:flagcheck>
                 ${FLAGCHECK_TEST_DATA}/answer.txt $<TARGET_FILE:run_in_console_mode>
                 $<TARGET_FILE:exhaust_memory> ${PROJECT_BINARY_DIR})

# The callback that puts the console's mode back at Ctrl-C, which Wine
# cannot stage, is at least in the image's list of TLS callbacks.
add_test(NAME flagcheck_exe_detach_callback
         COMMAND grep -q "flagcheck_restore_console_mode_at_detach" ${PROJECT_BINARY_DIR}/flagcheck.map)

add_test(NAME flagcheck_exe_imports
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/exe_imports_test.sh $<TARGET_FILE:flagcheck>)

add_test(NAME install COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ZIP
                                bin/flagcheck.exe share/doc/flagcheck/README.md)

set_tests_properties(flagcheck_exe_pipes flagcheck_exe_console flagcheck_exe_imports PROPERTIES FIXTURES_REQUIRED wine)
add_test(NAME wine_shutdown
         COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine sh -c "/usr/lib/wine/wineserver -k || true")
set_tests_properties(wine_shutdown PROPERTIES FIXTURES_CLEANUP wine)
