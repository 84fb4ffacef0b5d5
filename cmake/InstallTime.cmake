# The parts of installing that depend on where TAVRO is installed, run by `cmake --install`
# (script mode, CMAKE_INSTALL_PREFIX set) and by Uninstall.cmake. Macros, not functions: the
# folders they set must be seen by the install rules that follow them.

# The folders, relative to the prefix: the per-user layout when the prefix is the user's home
# folder, the system layout otherwise.
macro(tavro_choose_install_layout prefix)
    file(REAL_PATH "${prefix}" tavro_real_prefix)
    file(REAL_PATH "$ENV{HOME}" tavro_real_home)
    if(DEFINED ENV{HOME} AND tavro_real_prefix STREQUAL tavro_real_home)
        set(TAVRO_VST3_DIR ".vst3")
        set(TAVRO_LV2_DIR ".lv2")
        set(TAVRO_CLAP_DIR ".clap")
        set(TAVRO_BIN_DIR ".local/bin")
        set(TAVRO_DATA_DIR ".local/share")
    else()
        set(TAVRO_VST3_DIR "lib/vst3")
        set(TAVRO_LV2_DIR "lib/lv2")
        set(TAVRO_CLAP_DIR "lib/clap")
        set(TAVRO_BIN_DIR "bin")
        set(TAVRO_DATA_DIR "share")
    endif()
    set(TAVRO_INSTALL_RECORD "${prefix}/${TAVRO_DATA_DIR}/tavro/install_manifest.txt")
endmacro()

# One argument of a desktop entry's Exec key, quoted, with the escapes that the entry format
# and its quoting rule ask for.
function(tavro_desktop_exec_argument text out)
    string(REPLACE "\\" "\\\\\\\\" text "${text}")
    foreach(character "\"" "`" "$")
        string(REPLACE "${character}" "\\\\${character}" text "${text}")
    endforeach()
    string(REPLACE "%" "%%" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The menu entry, pointing at the app by its installed path; written into the build tree first.
macro(tavro_install_desktop_entry template app_id command build_tree)
    tavro_desktop_exec_argument("${CMAKE_INSTALL_PREFIX}/${TAVRO_BIN_DIR}/${command}" TAVRO_DESKTOP_EXEC)
    set(tavro_entry "${build_tree}/tavro-install/${app_id}.desktop")
    configure_file("${template}" "${tavro_entry}" @ONLY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TAVRO_DATA_DIR}/applications" TYPE FILE FILES "${tavro_entry}")
endmacro()

# The list of every file installed, kept with them, for Uninstall.cmake.
macro(tavro_write_install_record)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${TAVRO_INSTALL_RECORD}")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" tavro_record_text)
    message(STATUS "Installing: ${TAVRO_INSTALL_RECORD}")
    file(WRITE "$ENV{DESTDIR}${TAVRO_INSTALL_RECORD}" "${tavro_record_text}\n")
endmacro()
