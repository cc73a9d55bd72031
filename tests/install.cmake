# The install: the build installed into a temporary prefix, its layout and desktop entry
# checked, and the installed program run headless with no install folder setting.
if(TARGET vantaro-zelvo AND TARGET vz_icon)
  add_test(NAME Install.InstalledProgramRuns
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/tests/install_run
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/install/install_run.cmake)
  set_tests_properties(Install.InstalledProgramRuns PROPERTIES TIMEOUT 180)
endif()
