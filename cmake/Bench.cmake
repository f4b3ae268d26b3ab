# Timing benchmarks (Google Benchmark). They are built with everything else but not run by the
# test suite: run build/<dir>/kestrova_bench by hand on an otherwise idle machine.
find_package (benchmark REQUIRED)

add_executable (kestrova_bench bench/processor_bench.cpp)
target_include_directories (kestrova_bench PRIVATE tests)
target_link_libraries (kestrova_bench PRIVATE KestrovaShared KestrovaWarnings benchmark::benchmark)
