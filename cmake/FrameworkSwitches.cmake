# The framework's own switches, all in one place: the plug-in's shared code and every other
# target here that compiles its own copy of the framework link this.
add_library(tavro_framework_switches INTERFACE)
target_compile_definitions(tavro_framework_switches INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)
