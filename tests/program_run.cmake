# Whole-program runs from the command line: the built program on the headless backend with
# a frame count, a screenshot and an input script.
if(TARGET vantaro-zelvo)
  add_test(NAME Program.HeadlessCommandLineRun
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:vantaro-zelvo>
                   -DWORK=${CMAKE_BINARY_DIR}/tests/program_run
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/game/program_run.cmake)
  set_tests_properties(Program.HeadlessCommandLineRun PROPERTIES TIMEOUT 120)
endif()
