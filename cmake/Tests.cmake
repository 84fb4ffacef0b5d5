# GoogleTest suites under CTest, end-to-end scripts and fuzzers (tests/), only in a top-level build.
option(TAVRO_TESTS "Build the tests" ON)

if(TAVRO_TESTS AND PROJECT_IS_TOP_LEVEL)
    enable_testing()
    add_subdirectory(tests)
endif()
