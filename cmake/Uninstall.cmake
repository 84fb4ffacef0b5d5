# Removes what `cmake --install` put into a prefix, as its record there lists it, and then the
# folders that this left empty, up to the prefix.
#   cmake -DTAVRO_PREFIX=<prefix given when installing> -P cmake/Uninstall.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT TAVRO_PREFIX)
    message(FATAL_ERROR "Give the prefix TAVRO was installed into: -DTAVRO_PREFIX=<folder>")
endif()
cmake_path(ABSOLUTE_PATH TAVRO_PREFIX NORMALIZE)
string(REGEX REPLACE "/$" "" TAVRO_PREFIX "${TAVRO_PREFIX}")

include(${CMAKE_CURRENT_LIST_DIR}/InstallTime.cmake)
tavro_choose_install_layout("${TAVRO_PREFIX}")

if(NOT EXISTS "${TAVRO_INSTALL_RECORD}")
    message(FATAL_ERROR "TAVRO is not installed in ${TAVRO_PREFIX}: no ${TAVRO_INSTALL_RECORD}")
endif()
file(STRINGS "${TAVRO_INSTALL_RECORD}" installed)

# Only files inside the prefix: a damaged record must not remove anything else.
foreach(file IN LISTS installed)
    cmake_path(IS_PREFIX TAVRO_PREFIX "${file}" NORMALIZE inside)
    if(NOT inside OR file STREQUAL TAVRO_PREFIX)
        message(FATAL_ERROR "${TAVRO_INSTALL_RECORD} lists ${file}, outside ${TAVRO_PREFIX}")
    endif()
endforeach()

set(folders "")
foreach(file IN LISTS installed)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    endif()
    cmake_path(GET file PARENT_PATH folder)
    list(APPEND folders "${folder}")
endforeach()

# Deepest first, each folder then its parents, while they are empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    while(IS_DIRECTORY "${folder}" AND NOT folder STREQUAL TAVRO_PREFIX)
        file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
        if(left)
            break()
        endif()
        message(STATUS "Removing empty folder: ${folder}")
        file(REMOVE_RECURSE "${folder}")
        cmake_path(GET folder PARENT_PATH folder)
    endwhile()
endforeach()
