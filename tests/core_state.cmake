# Every mutable object of the core library lives in its one context, so that one reset clears
# it all; the check fails on any other writable object in the library, and a self-test shows
# that it refuses a stray file-static.
find_program(VZ_OBJDUMP objdump)
if(VZ_OBJDUMP)
  add_test(NAME CoreState.EveryMutableObjectIsInTheContext
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/core_state_check.sh $<TARGET_FILE:vz_core>)
  add_library(vz_core_state_probe OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/core_state/stray_global.cpp)
  add_test(NAME CoreState.CheckRefusesAStrayStatic
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/core_state_check.sh $<TARGET_OBJECTS:vz_core_state_probe>)
  set_tests_properties(CoreState.CheckRefusesAStrayStatic PROPERTIES WILL_FAIL TRUE)
endif()
