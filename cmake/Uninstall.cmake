# Removes what `cmake --install` put into a prefix, as its record there lists it, and then the
# folders that this left empty, below the prefix.
#   cmake -DTAVRO_PREFIX=<prefix given when installing> -P cmake/Uninstall.cmake
# A relative prefix is taken from the caller's folder. Every path is resolved first, and only a
# regular file below the prefix that still holds what was installed (its recorded checksum) is
# removed, never through a symbolic link. Whatever else the record lists is named, left in place
# and kept in the record, and the uninstall fails. An earlier version's record has no checksums:
# installing this version again replaces and records those files.
cmake_minimum_required(VERSION 3.22)

if(NOT TAVRO_PREFIX)
    message(FATAL_ERROR "Give the prefix TAVRO was installed into: -DTAVRO_PREFIX=<folder>")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/InstallTime.cmake)
tavro_choose_install_layout("${TAVRO_PREFIX}")
if(IS_DIRECTORY "${TAVRO_PREFIX}")
    file(REAL_PATH "${TAVRO_PREFIX}" real_prefix)
    tavro_read_record("${real_prefix}" "${TAVRO_PREFIX}" found lines paths sums)
endif()
if(NOT found)
    message(FATAL_ERROR "TAVRO is not installed in ${TAVRO_PREFIX}: no ${TAVRO_PREFIX}/${TAVRO_RECORD}")
endif()

# Removes <entry> of the resolved <folder> (RemoveInFolder.sh); <status_out> is its exit status.
function(tavro_remove_in_folder kind folder entry sum status_out)
    execute_process(COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RemoveInFolder.sh"
                            ${kind} "${folder}" "${entry}" ${sum}
                    RESULT_VARIABLE status)
    set(${status_out} ${status} PARENT_SCOPE)
endfunction()

# Removes <folder> and then its parents while they are empty, up to the prefix, not including it.
function(tavro_remove_empty_folders real_prefix folder)
    tavro_is_below("${real_prefix}" "${folder}" below)
    while(below)
        cmake_path(GET folder PARENT_PATH parent)
        cmake_path(GET folder FILENAME name)
        tavro_remove_in_folder(folder "${parent}" "${name}" "" status)
        if(NOT status EQUAL 0)
            break()
        endif()
        message(STATUS "Removed empty folder: ${folder}")
        set(folder "${parent}")
        tavro_is_below("${real_prefix}" "${folder}" below)
    endwhile()
endfunction()

# Why an entry was left in place, by RemoveInFolder.sh's exit status.
set(reason_4 "its content changed since it was installed")
set(reason_5 "it is not a regular file")
set(reason_6 "its folder moved while it was being removed")
set(reason_7 "removing it failed")

set(kept "")
set(folders "")
foreach(entry IN ZIP_LISTS lines paths sums)
    set(line "${entry_0}")
    if(entry_2 STREQUAL "-")
        list(APPEND kept "${line}")
        message(STATUS "Left in place: ${line}: recorded by an earlier version, without a checksum")
        continue()
    endif()
    if(NOT entry_1 STREQUAL "-")
        tavro_place_below("${real_prefix}" "${entry_1}" file)
    endif()
    if(entry_1 STREQUAL "-" OR file STREQUAL "")
        list(APPEND kept "${line}")
        message(STATUS "Left in place: ${line}: it does not lie below ${real_prefix} without a symbolic link out of it")
        continue()
    endif()
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(GET file FILENAME name)
    tavro_remove_in_folder(file "${folder}" "${name}" ${entry_2} status)
    if(status EQUAL 0)
        message(STATUS "Removed: ${file}")
        list(APPEND folders "${folder}")
    elseif(NOT status EQUAL 3)
        list(APPEND kept "${line}")
        if(NOT DEFINED reason_${status})
            set(reason_${status} "removing it failed (${status})")
        endif()
        message(STATUS "Left in place: ${file}: ${reason_${status}}")
    endif()
endforeach()

# Deepest first, each folder then its parents, while they are empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    tavro_remove_empty_folders("${real_prefix}" "${folder}")
endforeach()

tavro_place_below("${real_prefix}" "${TAVRO_RECORD}" record)
if(kept)
    tavro_write_record("${real_prefix}" "${kept}")
    message(FATAL_ERROR "Uninstalled from ${TAVRO_PREFIX} except what is listed above as left in place; "
                        "${record} still lists it. Remove it yourself, or, for files an earlier version "
                        "recorded, install this version into the same prefix and uninstall again.")
endif()
file(SHA256 "${record}" record_sum)
cmake_path(GET record PARENT_PATH folder)
cmake_path(GET record FILENAME name)
tavro_remove_in_folder(file "${folder}" "${name}" ${record_sum} status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The record ${record} could not be removed (${status})")
endif()
message(STATUS "Removed: ${record}")
tavro_remove_empty_folders("${real_prefix}" "${folder}")
