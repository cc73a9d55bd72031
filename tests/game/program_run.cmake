# Runs the program headless for a number of frames with a tap, a key and a character
# scripted, and checks the exit status, the screenshot and the preferences database.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/save)
# The built content (the mode list with the 240x320 art) is the install folder's.
get_filename_component(bin_dir ${PROGRAM} DIRECTORY)
file(COPY "${bin_dir}/../share/vantaro-zelvo/" DESTINATION ${WORK}/install)
file(WRITE ${WORK}/input.txt "at 100 tap 120 160\nat +50 key 13\nat +50 char A\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VZ_BACKEND=headless VZ_FRAMES=20 VZ_SCREENSHOT=${WORK}/shot.png
          VZ_INPUT=${WORK}/input.txt VZ_SAVE_DIR=${WORK}/save VZ_INSTALL_DIR=${WORK}/install ${PROGRAM}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program ended with ${rc}\n${out}\n${err}")
endif()
if(err MATCHES "message box|line [0-9]+")
  message(FATAL_ERROR "unexpected output:\n${err}")
endif()
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "no screenshot written")
endif()
file(SIZE ${WORK}/shot.png shot_size)
# A presented picture (the graphics service's gradient and bars) packs far larger than a blank one.
if(shot_size LESS 700)
  message(FATAL_ERROR "screenshot too small (${shot_size} bytes): nothing was presented")
endif()
if(NOT EXISTS "${WORK}/save/Vantaro Zelvo-Settings.pdb")
  message(FATAL_ERROR "no preferences database written")
endif()
