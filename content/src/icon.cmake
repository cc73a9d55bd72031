# The desktop icon: vzart draws the executable's wheel icon into an icon theme's tree
# (<build>/icons/hicolor/<N>x<N>/apps/vantaro-zelvo.png and scalable/apps/vantaro-zelvo.svg),
# which the install copies into <prefix>/share/icons/hicolor.
if(DEFINED VZ_HOST_TOOL_VZART)
  set(VZ_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(vz_icon_outputs ${VZ_ICON_DIR}/scalable/apps/vantaro-zelvo.svg)
  foreach(n 48 64 128 256)
    list(APPEND vz_icon_outputs ${VZ_ICON_DIR}/${n}x${n}/apps/vantaro-zelvo.png)
  endforeach()
  add_custom_command(
    OUTPUT ${vz_icon_outputs}
    COMMAND ${VZ_HOST_TOOL_VZART} --icons ${VZ_ICON_DIR}
    DEPENDS ${VZ_HOST_TOOL_DEPENDS} ${VZ_HOST_TOOL_VZART}
    COMMENT "Drawing the desktop icon"
    VERBATIM)
  add_custom_target(vz_icon DEPENDS ${vz_icon_outputs})
  add_dependencies(content vz_icon)
endif()
