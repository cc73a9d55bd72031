# The JFIF writer's tests decode with libjpeg-turbo to check the game's decoder against it.
pkg_check_modules(VZ_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
if(TARGET test_content)
  target_link_libraries(test_content PRIVATE PkgConfig::VZ_LIBJPEG)
endif()
