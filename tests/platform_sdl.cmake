# The sdl backend's test pushes SDL events itself, so the platform suite sees SDL's headers.
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE PkgConfig::SDL2)
endif()
