# The stand-alone app runs the project's own application class (source/app/StandaloneApp.cpp)
# instead of the framework's default one. Only the stand-alone client sees the switch: the
# shared code and the plug-in formats compile as before, and nothing in them refers to the class.
if(TARGET Tavro_Standalone)
    target_compile_definitions(Tavro_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()
