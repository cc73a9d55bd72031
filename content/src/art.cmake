# The game's pictures: vzart draws every blob and plane of the blob-set map (blobsets.json)
# and writes the packing manifest, vzpack packs it into the art database.
if(DEFINED VZ_HOST_TOOL_VZART)
  set(VZ_ART_DIR ${CMAKE_BINARY_DIR}/content-gen/art)
  set(VZ_ART_PDB "${VZ_SHARE_DIR}/Vantaro Zelvo-Art.pdb")
  file(GLOB vz_art_inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/blobsets.json)
  add_custom_command(
    OUTPUT ${VZ_ART_DIR}/art.json
    COMMAND ${VZ_HOST_TOOL_VZART} ${CMAKE_CURRENT_SOURCE_DIR}/src/blobsets.json ${VZ_ART_DIR}
    DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZART} ${vz_art_inputs}
    COMMENT "Drawing the game's pictures"
    VERBATIM)
  add_custom_command(
    OUTPUT "${VZ_ART_PDB}"
    COMMAND ${VZ_HOST_TOOL_VZPACK} build ${VZ_ART_DIR}/art.json "${VZ_ART_PDB}"
    DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZPACK} ${VZ_ART_DIR}/art.json
    COMMENT "Packing the art database"
    VERBATIM)
  add_custom_target(vz_art DEPENDS "${VZ_ART_PDB}")
  add_dependencies(content vz_art)
endif()
