# The CLAP format, through the vendored clap-juce-extensions wrapper: one more target,
# Tavro_CLAP, beside the framework's own formats, built only where they are.
if(NOT TAVRO_PLUGIN_FORMATS)
    return()
endif()

# The wrapper's own folder keeps its targets out of the default build; only what the plug-in
# links is built.
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions
                 ${CMAKE_BINARY_DIR}/clap-juce-extensions EXCLUDE_FROM_ALL)

set(TAVRO_CLAP_ID "audio.varnel.tavro")

# A note generator with a stereo preview output: hosts list it among note effects, ahead of an
# instrument. Parameters with steps reach the host in their own units, so that automation
# cannot land between them: the two switches as 0/1 (flagged stepped), the tone as its choice
# index 0..2 (the wrapper flags only switches as stepped); the continuous level as 0..1.
clap_juce_extensions_plugin(TARGET Tavro
    CLAP_ID "${TAVRO_CLAP_ID}"
    CLAP_FEATURES note-effect stereo
    CLAP_USE_JUCE_PARAMETER_RANGES DISCRETE)
