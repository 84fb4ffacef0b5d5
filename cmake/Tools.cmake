# Small command-line tools for the scripts: `tavro_layout` prints the editor's layout rectangles
# (tools/PrintLayout.cpp), built from the editor's layout header alone.
add_executable(tavro_layout ${PROJECT_SOURCE_DIR}/tools/PrintLayout.cpp)
target_include_directories(tavro_layout PRIVATE ${PROJECT_SOURCE_DIR}/source/editor)
target_link_libraries(tavro_layout PRIVATE juce::juce_recommended_warning_flags)
