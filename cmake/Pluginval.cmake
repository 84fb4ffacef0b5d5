# pluginval, the validator that the VST3 tests run. A test tool only: it is built from
# third_party/pluginval in this build tree, through the same compiler cache and against the same
# framework package and switches as the plug-in, and nothing of TAVRO links it.
if(NOT TAVRO_PLUGIN_FORMATS)
    return()
endif()

# The framework comes from find_package above, not from pluginval's own copy.
set(PLUGINVAL_FETCH_JUCE OFF)
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/pluginval ${CMAKE_BINARY_DIR}/pluginval)
target_link_libraries(pluginval PRIVATE tavro_framework_switches)
