# The LV2 plug-in's own entry points around the framework's LV2 wrapper, whose entry points are
# renamed so that ours can call them (see source/lv2/TavroLv2Entry.cpp). Included after the
# plug-in targets exist.
if(NOT TARGET Tavro_LV2)
    return()
endif()

target_sources(Tavro_LV2 PRIVATE ${PROJECT_SOURCE_DIR}/source/lv2/TavroLv2Entry.cpp)
# The units' headers by bare name, as the library's users see them.
target_include_directories(Tavro_LV2 PRIVATE $<TARGET_PROPERTY:tavro_core,INTERFACE_INCLUDE_DIRECTORIES>)

get_target_property(TAVRO_FRAMEWORK_MODULES juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties(
    ${TAVRO_FRAMEWORK_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    TARGET_DIRECTORY Tavro_LV2
    PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=frameworkLv2Descriptor;lv2ui_descriptor=frameworkLv2UiDescriptor")
