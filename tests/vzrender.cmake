# vzrender renders a real module to a WAVE file that ends where the song first loops back
# (skipped when pingus-data is not installed), and refuses a missing module.
if(TARGET vzrender)
  add_test(NAME VzRender.WritesAModuleToItsEnd
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/vzrender_check.sh $<TARGET_FILE:vzrender>)
  set_tests_properties(VzRender.WritesAModuleToItsEnd PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME VzRender.RefusesAMissingModule COMMAND vzrender /nonexistent/missing.it /nonexistent/out.wav)
  set_tests_properties(VzRender.RefusesAMissingModule PROPERTIES WILL_FAIL TRUE)
endif()
