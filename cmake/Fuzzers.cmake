# libFuzzer targets (clang only). Coverage goes into every object; the fuzz executables in
# tests/persistence add the engine itself.
option(TAVRO_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

if(TAVRO_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
