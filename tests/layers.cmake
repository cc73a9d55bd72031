# The tree's own rules as tests: the layer check (each layer includes only what lies below it,
# with its self-test over the fixture trees in tests/layers/fixture/) and the format check.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Layers.TreeKeepsTheLayerRules
         COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})
add_test(NAME Layers.CheckFailsOnEachViolationAndPassesACleanTree
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers_selftest.py
                 ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_CURRENT_SOURCE_DIR}/layers/fixture)
add_test(NAME Format.TrackedSourcesMatchClangFormat COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)
