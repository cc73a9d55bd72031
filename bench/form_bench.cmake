# The form benchmark builds its stack with the framework tests' harness (the headless window,
# resources in memory, flat art); without the test suites it is not built.
if(TARGET vz_testsupport_core)
  target_link_libraries(form_bench PRIVATE vz_testsupport_core)
else()
  set_target_properties(form_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
