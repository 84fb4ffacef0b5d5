# GoogleTest suites under CTest, end-to-end scripts, fuzzers and the validator (tests/), only in a
# top-level build.
option(TAVRO_TESTS "Build the tests" ON)

if(TAVRO_TESTS AND PROJECT_IS_TOP_LEVEL)
    enable_testing()
    include(Pluginval)
    add_subdirectory(tests)
endif()
