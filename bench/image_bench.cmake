# The image decoder benchmark compares the JPEG-style decoder with libjpeg-turbo.
pkg_check_modules(VZ_BENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(image_bench PRIVATE PkgConfig::VZ_BENCH_LIBJPEG)
