# The server's program tests run the built vzserver (its path given to the suite).
if(TARGET test_server)
  add_dependencies(test_server vzserver)
  target_compile_definitions(test_server PRIVATE VZ_SERVER_PROGRAM="$<TARGET_FILE:vzserver>")
endif()
# The server's library linked whole with only what it links itself (as the layers are).
if(TARGET vz_server)
  add_executable(vz_server_alone ${CMAKE_CURRENT_SOURCE_DIR}/layers/link_alone.cpp)
  target_link_libraries(vz_server_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vz_server>")
  set_target_properties(vz_server_alone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/layers)
  add_test(NAME Layers.LinksAlone.vz_server COMMAND vz_server_alone)
endif()
