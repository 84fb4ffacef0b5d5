# The plug-in: one shared-code library `Tavro` holding every unit of source/, and one target per
# format that wraps it. Sanitizer and fuzzer trees keep only the shared code (the framework needs
# at least one format, which then stays out of the default build).
option(TAVRO_PLUGIN_FORMATS "Build the stand-alone app and the plug-in formats" ON)

set(TAVRO_LV2_URI "https://varnel.audio/plugins/tavro")
# editor/framework holds the editor's code that mirrors the framework's internals (see its README).
set(TAVRO_UNITS model persistence engine editing plugin editor editor/framework app)

if(TAVRO_PLUGIN_FORMATS)
    set(TAVRO_FORMATS Standalone VST3 LV2)
else()
    set(TAVRO_FORMATS Standalone)
endif()

juce_add_plugin(Tavro
    PRODUCT_NAME "Varnel TAVRO"
    COMPANY_NAME "Varnel"
    BUNDLE_ID "audio.varnel.tavro"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Vrnl
    PLUGIN_CODE Tavr
    FORMATS ${TAVRO_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${TAVRO_LV2_URI}"
    VST3_CATEGORIES Instrument Generator)

if(NOT TAVRO_PLUGIN_FORMATS)
    set_target_properties(Tavro_Standalone PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

list(TRANSFORM TAVRO_UNITS PREPEND ${PROJECT_SOURCE_DIR}/source/ OUTPUT_VARIABLE TAVRO_UNIT_DIRS)
list(TRANSFORM TAVRO_UNIT_DIRS APPEND /*.cpp OUTPUT_VARIABLE TAVRO_UNIT_GLOBS)
file(GLOB TAVRO_SOURCES CONFIGURE_DEPENDS ${TAVRO_UNIT_GLOBS})
target_sources(Tavro PRIVATE ${TAVRO_SOURCES})

# Every unit's headers by bare name ("Melody.h", "Plugin.h"), inside the library and out.
target_include_directories(Tavro PUBLIC ${TAVRO_UNIT_DIRS})

# The framework reads the LV2 URI too late for the manifest's subject; see build-notes.
target_compile_definitions(Tavro PUBLIC JucePlugin_LV2URI="${TAVRO_LV2_URI}")

target_link_libraries(Tavro
    PRIVATE
        juce::juce_audio_utils
    PUBLIC
        tavro_framework_switches
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything that is not a format wrapper, for the tests, the benchmarks and outside projects.
add_library(tavro_core INTERFACE)
target_link_libraries(tavro_core INTERFACE Tavro)
target_include_directories(tavro_core INTERFACE $<TARGET_PROPERTY:Tavro,INCLUDE_DIRECTORIES>)
target_compile_definitions(tavro_core INTERFACE $<TARGET_PROPERTY:Tavro,COMPILE_DEFINITIONS>)
