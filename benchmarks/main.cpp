// The benchmarks' entry point; every benchmarks/*.cpp registers its cases with the library.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
