# The game's pictures: vzart draws every blob and plane of the blob-set map (blobsets.json) in
# every screen mode (a thread per mode) and writes a packing manifest per mode; vzpack packs
# each into its art database: "Vantaro Zelvo-Art" (mode 68 and what the other modes share with
# it) and "Vantaro Zelvo-Art-<code>" for each other mode. The packs run in parallel.
if(DEFINED VZ_HOST_TOOL_VZART)
  set(VZ_ART_DIR ${CMAKE_BINARY_DIR}/content-gen/art)
  set(VZ_ART_OTHER_MODES 67 69 70 74 75 90 91)
  set(vz_art_manifests ${VZ_ART_DIR}/art.json)
  foreach(code ${VZ_ART_OTHER_MODES})
    list(APPEND vz_art_manifests ${VZ_ART_DIR}/art-${code}.json)
  endforeach()
  file(GLOB vz_art_inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/blobsets.json)
  add_custom_command(
    OUTPUT ${vz_art_manifests}
    COMMAND ${VZ_HOST_TOOL_VZART} ${CMAKE_CURRENT_SOURCE_DIR}/src/blobsets.json ${VZ_ART_DIR}
    DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZART} ${vz_art_inputs}
    COMMENT "Drawing the game's pictures in every screen mode"
    VERBATIM)
  set(vz_art_pdbs)
  foreach(code 68 ${VZ_ART_OTHER_MODES})
    if(code EQUAL 68)
      set(manifest ${VZ_ART_DIR}/art.json)
      set(pdb "${VZ_SHARE_DIR}/Vantaro Zelvo-Art.pdb")
    else()
      set(manifest ${VZ_ART_DIR}/art-${code}.json)
      set(pdb "${VZ_SHARE_DIR}/Vantaro Zelvo-Art-${code}.pdb")
    endif()
    add_custom_command(
      OUTPUT "${pdb}"
      COMMAND ${VZ_HOST_TOOL_VZPACK} build ${manifest} "${pdb}"
      DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZPACK} ${manifest}
      COMMENT "Packing the art database of mode ${code}"
      VERBATIM)
    list(APPEND vz_art_pdbs "${pdb}")
  endforeach()
  add_custom_target(vz_art DEPENDS ${vz_art_pdbs})
  add_dependencies(content vz_art)
endif()
