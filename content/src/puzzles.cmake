# The starter puzzle database: every puzzle of src/puzzles/*.txt, checked and packed by vzpack
# into the games a first run plays offline. It lands in a subfolder of the content folder, so
# the game's database search never opens the shipped file itself (and writes its progress into
# it): the game copies it into the save folder instead.
set(VZ_PUZZLES_PDB ${VZ_SHARE_DIR}/puzzles/xMqJ-Puzzles.pdb)
file(MAKE_DIRECTORY ${VZ_SHARE_DIR}/puzzles)
file(GLOB vz_puzzle_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/puzzles/*.txt)
add_custom_command(
  OUTPUT "${VZ_PUZZLES_PDB}"
  COMMAND ${VZ_HOST_TOOL_VZPACK} build ${CMAKE_CURRENT_SOURCE_DIR}/src/puzzles.json "${VZ_PUZZLES_PDB}"
  DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZPACK} ${CMAKE_CURRENT_SOURCE_DIR}/src/puzzles.json
          ${vz_puzzle_sources}
  COMMENT "Packing the starter puzzle database"
  VERBATIM)
add_custom_target(vz_puzzles DEPENDS "${VZ_PUZZLES_PDB}")
add_dependencies(content vz_puzzles)
