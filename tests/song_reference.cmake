# The song tests compare our player's order flow and row timing with libopenmpt's on the
# real modules of pingus-data, through libopenmpt's public C API.
pkg_check_modules(VZ_OPENMPT IMPORTED_TARGET libopenmpt)
if(TARGET test_audio AND VZ_OPENMPT_FOUND)
  target_link_libraries(test_audio PRIVATE PkgConfig::VZ_OPENMPT)
  target_compile_definitions(test_audio PRIVATE VZ_HAVE_OPENMPT=1)
endif()
