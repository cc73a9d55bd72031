# The whole-song benchmark renders the same modules with libopenmpt and libxmp for comparison.
pkg_check_modules(VZ_BENCH_OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(VZ_BENCH_XMP REQUIRED IMPORTED_TARGET libxmp)
target_link_libraries(song_bench PRIVATE PkgConfig::VZ_BENCH_OPENMPT PkgConfig::VZ_BENCH_XMP)
# Ours plays the game's sound effects beside the song, from the database the content target builds.
target_compile_definitions(song_bench PRIVATE VZ_BENCH_SHARE_DIR="${VZ_SHARE_DIR}")
add_dependencies(song_bench vz_audio_content)
