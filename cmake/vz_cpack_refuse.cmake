# Read by cpack in a sanitizer or fuzzing build folder: such a build is never packaged.
message(FATAL_ERROR "this build folder is a sanitizer or fuzzing build; package a release build (scripts/package)")
