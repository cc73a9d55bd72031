# The start-up benchmark starts the built program (beside it in bin) on this build's content.
target_compile_definitions(startup_bench PRIVATE VZ_SHARE_DIR="${VZ_SHARE_DIR}")
add_dependencies(startup_bench vantaro-zelvo content)
