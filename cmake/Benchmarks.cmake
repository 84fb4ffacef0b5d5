# Google Benchmark executables (benchmarks/), figures in BENCHMARKS.md.
option(TAVRO_BENCHMARKS "Build the benchmarks" ON)

if(TAVRO_BENCHMARKS AND PROJECT_IS_TOP_LEVEL)
    add_subdirectory(benchmarks)
endif()
