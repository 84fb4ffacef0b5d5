# The parts of installing that depend on where TAVRO is installed, run by `cmake --install`
# (script mode, CMAKE_INSTALL_PREFIX set, the caller's folder as CMAKE_CURRENT_SOURCE_DIR) and by
# Uninstall.cmake.
#
# The record, <data folder>/tavro/install_manifest.txt, lists each file installed as its SHA-256
# and its path below the prefix, one a line ("<64 hex digits>  lib/clap/Varnel TAVRO.clap"), so
# that uninstalling removes only what still holds what was installed, and only below the prefix.
# Records of earlier versions list absolute paths without checksums: installing again may replace
# what they list, but uninstalling never removes it, since nothing shows it is unchanged.
# The prefix may be writable by others than the one installing: nothing is written or removed
# beyond a symbolic link that leads out of it, nor over a file that an install did not write.

# The prefix as an absolute path without ".", ".." or repeated separators; a relative one is taken
# from the caller's folder.
function(tavro_absolute_prefix given out)
    cmake_path(ABSOLUTE_PATH given NORMALIZE OUTPUT_VARIABLE absolute)
    string(REGEX REPLACE "(.)/$" "\\1" absolute "${absolute}")
    set(${out} "${absolute}" PARENT_SCOPE)
endfunction()

# The folders, relative to the prefix: the per-user layout when the prefix is the user's home
# folder, the system layout otherwise. A macro: the folders must be seen by the caller.
macro(tavro_choose_install_layout prefix)
    tavro_absolute_prefix("${prefix}" TAVRO_PREFIX)
    file(REAL_PATH "${TAVRO_PREFIX}" tavro_real_prefix)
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
    set(TAVRO_RECORD "${TAVRO_DATA_DIR}/tavro/install_manifest.txt")
endmacro()

# The real path of a path whose last parts need not exist yet: its deepest existing part
# resolved, the rest appended. Empty when that part is a symbolic link that leads nowhere.
function(tavro_resolve path out)
    set(rest "")
    while(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        cmake_path(GET path FILENAME name)
        cmake_path(GET path PARENT_PATH path)
        set(rest "/${name}${rest}")
    endwhile()
    if(NOT EXISTS "${path}")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    file(REAL_PATH "${path}" real)
    string(REGEX REPLACE "/$" "" real "${real}")
    set(${out} "${real}${rest}" PARENT_SCOPE)
endfunction()

# Whether a resolved path lies strictly below a resolved folder.
function(tavro_is_below folder path out)
    cmake_path(IS_PREFIX folder "${path}" below)
    if(below AND NOT path STREQUAL folder)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Whether a record's path is a plain one below the prefix: relative, without "." or ".." parts,
# empty parts or a line break.
function(tavro_is_plain_relative path out)
    if(path STREQUAL "" OR path MATCHES "^/|//|/$|(^|/)\\.\\.?(/|$)|\n")
        set(${out} FALSE PARENT_SCOPE)
    else()
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()


string(REPEAT "[0-9a-f]" 64 TAVRO_CHECKSUM_PATTERN)

# Whether a path names a regular file (not a folder, link, pipe or device): only those are hashed.
function(tavro_is_regular_file path out)
    set(${out} FALSE PARENT_SCOPE)
    if(EXISTS "${path}" AND NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
        execute_process(COMMAND test -f "${path}" RESULT_VARIABLE status)
        if(status EQUAL 0)
            set(${out} TRUE PARENT_SCOPE)
        endif()
    endif()
endfunction()

# The resolved place of <real prefix>/<path below it>: its folder resolved, then its name; empty
# when that folder lies beyond a symbolic link out of the prefix.
function(tavro_place_below real_prefix path out)
    set(file "${real_prefix}/${path}")
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(GET file FILENAME name)
    tavro_resolve("${folder}" real_folder)
    tavro_is_below("${real_prefix}" "${real_folder}" below)
    if(below)
        set(${out} "${real_folder}/${name}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# The record in a prefix as three lists of the same length: each line, its path below the prefix
# and its checksum. A line of an earlier version's record (an absolute path) gets the checksum "-",
# and the path "-" when it does not lie below the prefix. Other lines, and the record's own line,
# are skipped. <found_out> is FALSE, and the lists empty, when the prefix holds no record that is
# a regular file, or it lies beyond a symbolic link out of the prefix.
function(tavro_read_record real_prefix prefix found_out lines_out paths_out sums_out)
    set(lines "")
    set(paths "")
    set(sums "")
    tavro_place_below("${real_prefix}" "${TAVRO_RECORD}" file)
    tavro_is_regular_file("${file}" found)
    if(found)
        file(STRINGS "${file}" entries)
        foreach(line IN LISTS entries)
            if(line MATCHES "^(${TAVRO_CHECKSUM_PATTERN})  (.+)$")
                set(sum "${CMAKE_MATCH_1}")
                set(path "${CMAKE_MATCH_2}")
                tavro_is_plain_relative("${path}" plain)
                if(NOT plain)
                    set(path "-")
                endif()
            elseif(line MATCHES "^/")
                set(sum "-")
                set(path "-")
                foreach(base IN ITEMS "${prefix}" "${real_prefix}")
                    cmake_path(IS_PREFIX base "${line}" NORMALIZE inside)
                    if(inside)
                        cmake_path(RELATIVE_PATH line BASE_DIRECTORY "${base}" OUTPUT_VARIABLE path)
                        cmake_path(NORMAL_PATH path)
                        break()
                    endif()
                endforeach()
            else()
                continue()
            endif()
            if(NOT path STREQUAL TAVRO_RECORD)
                list(APPEND lines "${line}")
                list(APPEND paths "${path}")
                list(APPEND sums "${sum}")
            endif()
        endforeach()
    endif()
    set(${found_out} ${found} PARENT_SCOPE)
    set(${lines_out} "${lines}" PARENT_SCOPE)
    set(${paths_out} "${paths}" PARENT_SCOPE)
    set(${sums_out} "${sums}" PARENT_SCOPE)
endfunction()

# Replaces the record with these lines at once (a new file renamed over it), so that it is
# never half written and a link put in its place is replaced, not followed.
function(tavro_write_record real_prefix lines)
    tavro_place_below("${real_prefix}" "${TAVRO_RECORD}" file)
    cmake_path(GET file PARENT_PATH folder)
    file(MAKE_DIRECTORY "${folder}")
    string(RANDOM LENGTH 12 unique)
    set(new "${folder}/.install_manifest.txt.${unique}")
    list(PREPEND lines "# TAVRO install record: the SHA-256 and the path below the prefix of each file installed")
    list(JOIN lines "\n" text)
    file(WRITE "${new}" "${text}\n")
    file(RENAME "${new}" "${file}")
endfunction()

# Why a file may not be put at <path below the prefix>, or "" when it may: the place must lie
# below the prefix, and whatever is there must be a regular file that already holds what would be
# written, or that a record lists (with its present checksum, or without one: an earlier
# version's record).
function(tavro_destination_problem real_prefix path source_sum old_paths old_sums out)
    set(${out} "" PARENT_SCOPE)
    tavro_place_below("${real_prefix}" "${path}" file)
    if(file STREQUAL "")
        set(${out} "${real_prefix}/${path} lies beyond a symbolic link out of the prefix" PARENT_SCOPE)
        return()
    endif()
    if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
        return()
    endif()
    tavro_is_regular_file("${file}" regular)
    if(NOT regular)
        set(${out} "${file} is not a regular file" PARENT_SCOPE)
        return()
    endif()
    file(SHA256 "${file}" sum)
    if(sum STREQUAL source_sum)
        return()
    endif()
    list(FIND old_paths "${path}" index)
    if(index GREATER_EQUAL 0)
        list(GET old_sums ${index} recorded)
        if(recorded STREQUAL sum OR recorded STREQUAL "-")
            return()
        endif()
    endif()
    set(${out} "${file} was not written by TAVRO's install, or was changed since" PARENT_SCOPE)
endfunction()

# Puts files into the prefix, given as <source> <path below the prefix> <permissions> triples,
# permissions being KEEP (the source's), FILE or PROGRAM. Every destination is checked first
# (tavro_destination_problem), and nothing is written when one is not TAVRO's to replace. Each
# file is copied beside its place, recorded, and then renamed into place, so that an install
# stopped part-way can still be uninstalled and a host using a plug-in keeps its old file.
# An earlier record's entries that this install does not replace stay in the record.
# Sets TAVRO_INSTALLED_FILES to the files written, for `cmake --install`'s own list.
function(tavro_install_files prefix)
    tavro_choose_install_layout("${prefix}")
    set(root "$ENV{DESTDIR}${TAVRO_PREFIX}")
    file(MAKE_DIRECTORY "${root}")
    file(REAL_PATH "${root}" real_root)
    tavro_read_record("${real_root}" "${TAVRO_PREFIX}" found old_lines old_paths old_sums)

    set(problems "")
    tavro_place_below("${real_root}" "${TAVRO_RECORD}" record)
    if(record STREQUAL "" OR ((EXISTS "${record}" OR IS_SYMLINK "${record}") AND NOT found))
        list(APPEND problems "${real_root}/${TAVRO_RECORD} is not a regular file below the prefix")
    endif()
    set(sources "")
    set(paths "")
    set(modes "")
    set(items ${ARGN})
    while(items)
        list(POP_FRONT items source path mode)
        file(SHA256 "${source}" source_sum)
        tavro_destination_problem("${real_root}" "${path}" "${source_sum}" "${old_paths}" "${old_sums}" problem)
        if(problem)
            list(APPEND problems "${problem}")
        endif()
        list(APPEND sources "${source}")
        list(APPEND paths "${path}")
        list(APPEND modes "${mode}")
    endwhile()
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "Not installing into ${TAVRO_PREFIX}; nothing was written. Move these away first:\n  ${text}")
    endif()

    set(record_lines "")
    foreach(entry IN ZIP_LISTS old_lines old_paths)
        list(FIND paths "${entry_1}" replaced)
        if(replaced LESS 0)
            list(APPEND record_lines "${entry_0}")
        endif()
    endforeach()
    tavro_write_record("${real_root}" "${record_lines}")

    set(written "")
    foreach(entry IN ZIP_LISTS sources paths modes)
        tavro_place_below("${real_root}" "${entry_1}" file)
        cmake_path(GET file PARENT_PATH folder)
        cmake_path(GET file FILENAME name)
        file(MAKE_DIRECTORY "${folder}")
        string(RANDOM LENGTH 12 unique)
        set(new "${folder}/.${name}.${unique}")
        file(COPY_FILE "${entry_0}" "${new}" RESULT status)
        if(NOT status EQUAL 0)
            file(REMOVE "${new}")
            message(FATAL_ERROR "Installing ${file} failed: ${status}")
        endif()
        if(entry_2 STREQUAL "FILE")
            file(CHMOD "${new}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        elseif(entry_2 STREQUAL "PROGRAM")
            file(CHMOD "${new}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
        file(SHA256 "${new}" sum)
        list(APPEND record_lines "${sum}  ${entry_1}")
        tavro_write_record("${real_root}" "${record_lines}")
        message(STATUS "Installing: ${TAVRO_PREFIX}/${entry_1}")
        file(RENAME "${new}" "${file}")
        list(APPEND written "${TAVRO_PREFIX}/${entry_1}")
    endforeach()
    message(STATUS "Installed; the record of what was installed: ${TAVRO_PREFIX}/${TAVRO_RECORD}")
    set(TAVRO_INSTALLED_FILES "${written}" PARENT_SCOPE)
endfunction()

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

# Installs the plug-in bundles and files, the app, its icon and its menu entry (pointing at the
# app by its installed, absolute path; written into the build tree first).
function(tavro_install prefix)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "VST3;LV2;CLAP;APP;ICON;DESKTOP;APP_ID;COMMAND;BUILD_TREE" "")
    tavro_choose_install_layout("${prefix}")
    set(items "")
    foreach(bundle_and_folder IN ITEMS "VST3;${TAVRO_VST3_DIR}" "LV2;${TAVRO_LV2_DIR}")
        list(GET bundle_and_folder 0 format)
        list(GET bundle_and_folder 1 folder)
        set(bundle "${arg_${format}}")
        cmake_path(GET bundle FILENAME bundle_name)
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${bundle}" "${bundle}/*")
        foreach(file IN LISTS files)
            list(APPEND items "${bundle}/${file}" "${folder}/${bundle_name}/${file}" KEEP)
        endforeach()
    endforeach()
    cmake_path(GET arg_CLAP FILENAME clap_name)
    cmake_path(GET arg_ICON FILENAME icon_name)

    tavro_desktop_exec_argument("${TAVRO_PREFIX}/${TAVRO_BIN_DIR}/${arg_COMMAND}" TAVRO_DESKTOP_EXEC)
    set(entry "${arg_BUILD_TREE}/tavro-install/${arg_APP_ID}.desktop")
    configure_file("${arg_DESKTOP}" "${entry}" @ONLY)

    list(APPEND items
        "${arg_CLAP}" "${TAVRO_CLAP_DIR}/${clap_name}" FILE
        "${arg_APP}" "${TAVRO_BIN_DIR}/${arg_COMMAND}" PROGRAM
        "${arg_ICON}" "${TAVRO_DATA_DIR}/icons/hicolor/scalable/apps/${icon_name}" FILE
        "${entry}" "${TAVRO_DATA_DIR}/applications/${arg_APP_ID}.desktop" FILE)
    tavro_install_files("${prefix}" ${items})
    set(TAVRO_INSTALLED_FILES "${TAVRO_INSTALLED_FILES}" PARENT_SCOPE)
endfunction()
