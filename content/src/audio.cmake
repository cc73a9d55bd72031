# The game's sounds and music: vzaudio synthesises the effects into their own resource
# database and writes the music module from the readable score (music.json).
if(DEFINED VZ_HOST_TOOL_VZAUDIO)
  set(vz_audio_tool ${VZ_HOST_TOOL_VZAUDIO})
  set(vz_audio_depends ${VZ_HOST_TOOL_DEPENDS})
else()
  set(vz_audio_tool $<TARGET_FILE:vzaudio>)
  set(vz_audio_depends vzaudio)
endif()
set(VZ_SOUNDS_PDB "${VZ_SHARE_DIR}/Vantaro Zelvo-Sounds.pdb")
set(VZ_MUSIC_IT "${VZ_SHARE_DIR}/Vantaro-Music.it")
add_custom_command(
  OUTPUT "${VZ_SOUNDS_PDB}"
  COMMAND ${vz_audio_tool} sounds "${VZ_SOUNDS_PDB}"
  DEPENDS ${vz_audio_depends}
  COMMENT "Synthesising the sound effects"
  VERBATIM)
add_custom_command(
  OUTPUT "${VZ_MUSIC_IT}"
  COMMAND ${vz_audio_tool} music ${CMAKE_CURRENT_SOURCE_DIR}/src/music.json "${VZ_MUSIC_IT}"
  DEPENDS ${vz_audio_depends} ${CMAKE_CURRENT_SOURCE_DIR}/src/music.json
  COMMENT "Writing the music module"
  VERBATIM)
add_custom_target(vz_audio_content DEPENDS "${VZ_SOUNDS_PDB}" "${VZ_MUSIC_IT}")
add_dependencies(content vz_audio_content)
