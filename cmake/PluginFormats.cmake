# The plug-in: the framework's shared-code library `Tavro`, which holds the plug-in's entry and
# links the units of source/ (cmake/Units.cmake), and one target per format that wraps it.
# Sanitizer and fuzzer trees keep only the shared code (the framework needs at least one format,
# which then stays out of the default build).
option(TAVRO_PLUGIN_FORMATS "Build the stand-alone app and the plug-in formats" ON)

set(TAVRO_LV2_URI "https://varnel.audio/plugins/tavro")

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

# The framework reads the LV2 URI too late for the manifest's subject; see build-notes.
target_compile_definitions(Tavro PUBLIC JucePlugin_LV2URI="${TAVRO_LV2_URI}")
