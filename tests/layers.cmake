# The tree's own rules as tests: the layer check (each layer includes only what lies below it,
# with its self-test over the fixture trees in tests/layers/fixture/) and the format check.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Layers.TreeKeepsTheLayerRules
         COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})
add_test(NAME Layers.CheckFailsOnEachViolationAndPassesACleanTree
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers_selftest.py
                 ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_CURRENT_SOURCE_DIR}/layers/fixture)
add_test(NAME Format.TrackedSourcesMatchClangFormat COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)

# Each layer's library linked whole (every object, not only those a test pulls in) with only
# what it links itself: a file that takes a symbol from a layer above fails the build here.
foreach(lib vz_platform vz_audio vz_core vz_qvf vz_game vz_encode vz_songrender vz_readback vz_puzzle)
  add_executable(${lib}_alone ${CMAKE_CURRENT_SOURCE_DIR}/layers/link_alone.cpp)
  target_link_libraries(${lib}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  set_target_properties(${lib}_alone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/layers)
  add_test(NAME Layers.LinksAlone.${lib} COMMAND ${lib}_alone)
endforeach()
