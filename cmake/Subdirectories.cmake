# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Adds each listed folder that has a CMakeLists.txt; used for the top level and
# for tools/, tests/ and bench/, whose topics each live in a folder of their own.
function(vorna_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

function(vorna_add_all_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    vorna_add_subdirectories(${children})
endfunction()
