# The sdl backend's test pushes SDL events itself, so the platform suite sees SDL's headers.
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE PkgConfig::SDL2)
endif()
# The window-surface present on a real X display, at two desktop depths.
if(TARGET test_platform)
  foreach(depth 24 16)
    add_test(NAME Platform.SdlPresentUnderXvfb${depth}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform_sdl_xvfb.sh $<TARGET_FILE:test_platform> ${depth})
    set_tests_properties(Platform.SdlPresentUnderXvfb${depth} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
