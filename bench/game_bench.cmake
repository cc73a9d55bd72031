# The game benchmark starts the program on this build's own content (the share folder).
target_compile_definitions(game_bench PRIVATE VZ_SHARE_DIR="${VZ_SHARE_DIR}")
add_dependencies(game_bench content)
