# The game's first resource database: the graphics-mode list, the id remaps and the string
# table, packed by vzpack from content/src into the build's content folder.
set(VZ_RESOURCES_PDB ${VZ_SHARE_DIR}/Vantaro\ Zelvo-Resources.pdb)
file(GLOB vz_resource_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/resources.json
     ${CMAKE_CURRENT_SOURCE_DIR}/src/strings-*.json)
add_custom_command(
  OUTPUT "${VZ_RESOURCES_PDB}"
  COMMAND ${VZ_HOST_TOOL_VZPACK} build ${CMAKE_CURRENT_SOURCE_DIR}/src/resources.json "${VZ_RESOURCES_PDB}"
  DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZPACK} ${vz_resource_sources}
  COMMENT "Packing the resource database"
  VERBATIM)
add_custom_target(vz_resources DEPENDS "${VZ_RESOURCES_PDB}")
add_dependencies(content vz_resources)
