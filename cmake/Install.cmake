# `cmake --install <tree> [--prefix <folder>]`: the plug-ins, the stand-alone app, its menu entry
# and icon. The layout is chosen when installing, from the prefix, so that one built tree installs
# either way:
#   prefix = the user's home folder: ~/.vst3, ~/.lv2, ~/.clap (where hosts look for a user's
#     plug-ins) and ~/.local/bin, ~/.local/share/{applications,icons} (the desktop's menu);
#   any other prefix (/usr/local by default): lib/vst3, lib/lv2, lib/clap, bin, share/...
# A relative prefix is taken from the caller's folder. The files installed are listed with their
# checksums in <data folder>/tavro/install_manifest.txt beside them; Uninstall.cmake removes
# those that still hold what was installed. Installing refuses to replace a file that it did not
# write, and to write beyond a symbolic link out of the prefix.
if(NOT TAVRO_PLUGIN_FORMATS)
    return()
endif()

set(TAVRO_APP_ID "audio.varnel.tavro")
set(TAVRO_APP_COMMAND "tavro")

# One step that checks every destination before writing any and records each file as it goes
# (InstallTime.cmake); the prefix is read when installing, hence the escaped $.
install(CODE "
    include(\"${CMAKE_CURRENT_LIST_DIR}/InstallTime.cmake\")
    tavro_install(\"\${CMAKE_INSTALL_PREFIX}\"
        VST3 \"$<GENEX_EVAL:$<TARGET_PROPERTY:Tavro_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"
        LV2 \"$<GENEX_EVAL:$<TARGET_PROPERTY:Tavro_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"
        CLAP \"$<TARGET_FILE:Tavro_CLAP>\"
        APP \"$<TARGET_FILE:Tavro_Standalone>\"
        ICON \"${PROJECT_SOURCE_DIR}/packaging/${TAVRO_APP_ID}.svg\"
        DESKTOP \"${PROJECT_SOURCE_DIR}/packaging/${TAVRO_APP_ID}.desktop.in\"
        APP_ID ${TAVRO_APP_ID} COMMAND ${TAVRO_APP_COMMAND} BUILD_TREE \"${CMAKE_BINARY_DIR}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${TAVRO_INSTALLED_FILES})")
