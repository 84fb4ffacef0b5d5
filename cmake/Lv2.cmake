# The LV2 plug-in's own entry points around the framework's LV2 wrapper, whose entry points are
# renamed so that ours can call them (see source/lv2/TavroLv2Entry.cpp).
if(NOT TARGET Tavro_LV2)
    return()
endif()

target_sources(Tavro_LV2 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source/lv2/TavroLv2Entry.cpp)
target_include_directories(Tavro_LV2 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source)

get_target_property(TAVRO_FRAMEWORK_MODULES juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties(
    ${TAVRO_FRAMEWORK_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    TARGET_DIRECTORY Tavro_LV2
    PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=frameworkLv2Descriptor;lv2ui_descriptor=frameworkLv2UiDescriptor")
