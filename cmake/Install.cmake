# `cmake --install <tree> [--prefix <folder>]`: the plug-ins, the stand-alone app, its menu entry
# and icon. The layout is chosen when installing, from the prefix, so that one built tree installs
# either way:
#   prefix = the user's home folder: ~/.vst3, ~/.lv2, ~/.clap (where hosts look for a user's
#     plug-ins) and ~/.local/bin, ~/.local/share/{applications,icons} (the desktop's menu);
#   any other prefix (/usr/local by default): lib/vst3, lib/lv2, lib/clap, bin, share/...
# The files installed are listed in <data folder>/tavro/install_manifest.txt beside them;
# Uninstall.cmake removes exactly those.
if(NOT TAVRO_PLUGIN_FORMATS)
    return()
endif()

set(TAVRO_APP_ID "audio.varnel.tavro")
set(TAVRO_APP_COMMAND "tavro")

install(CODE "
    include(\"${CMAKE_CURRENT_LIST_DIR}/InstallTime.cmake\")
    tavro_choose_install_layout(\"\${CMAKE_INSTALL_PREFIX}\")")

# The destinations are the layout's folders, read when installing (hence the escaped $).
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tavro_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "\${TAVRO_VST3_DIR}" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tavro_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "\${TAVRO_LV2_DIR}" USE_SOURCE_PERMISSIONS)
install(FILES "$<TARGET_FILE:Tavro_CLAP>" DESTINATION "\${TAVRO_CLAP_DIR}")
install(PROGRAMS "$<TARGET_FILE:Tavro_Standalone>" DESTINATION "\${TAVRO_BIN_DIR}" RENAME ${TAVRO_APP_COMMAND})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TAVRO_APP_ID}.svg
        DESTINATION "\${TAVRO_DATA_DIR}/icons/hicolor/scalable/apps")
install(CODE "tavro_install_desktop_entry(
    \"${PROJECT_SOURCE_DIR}/packaging/${TAVRO_APP_ID}.desktop.in\" ${TAVRO_APP_ID} ${TAVRO_APP_COMMAND}
    \"${CMAKE_BINARY_DIR}\")")

# Last, so that the record lists everything above.
install(CODE "tavro_write_install_record()")
