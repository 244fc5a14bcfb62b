# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# A cross build runs programs of its own on the build machine: vorna-ttlgen,
# built for the target, loads the target's phaser module to write its Turtle
# files, and the tests run through ctest. Both go through
# CMAKE_CROSSCOMPILING_EMULATOR; when none is given, qemu-user's program for the
# target processor is taken (with the cross compiler's C library, Debian's
# /usr/TRIPLET, as its root where there is one), and without one configure stops
# here rather than the build at "vorna-ttlgen: not found".
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
    return()
endif()
set(processor ${CMAKE_SYSTEM_PROCESSOR})
# The table's qemu for a processor of cmake/processors.txt, by its name, Debian's
# or its triplet's first part (CMAKE_SYSTEM_PROCESSOR as our toolchain files and
# debhelper set it: aarch64, arm, x86_64). Others take qemu-user's own names.
string(TOLOWER "${processor}" vorna_wanted)
set(qemu "")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/processors.txt vorna_rows REGEX "^[^# \t]")
foreach(vorna_row IN LISTS vorna_rows)
    string(REGEX MATCHALL "[^ \t]+" vorna_columns "${vorna_row}")
    list(GET vorna_columns 0 vorna_name)
    list(GET vorna_columns 1 vorna_debian)
    list(GET vorna_columns 2 vorna_triplet)
    string(REGEX REPLACE "-.*" "" vorna_gnu_cpu "${vorna_triplet}")
    if(vorna_wanted STREQUAL vorna_name OR vorna_wanted STREQUAL vorna_debian OR vorna_wanted STREQUAL vorna_gnu_cpu)
        list(GET vorna_columns 3 qemu)
        break()
    endif()
endforeach()
if(NOT qemu)
    if(processor MATCHES "^arm")
        set(qemu qemu-arm)
    elseif(processor MATCHES "^i[3-6]86$")
        set(qemu qemu-i386)
    elseif(processor MATCHES "^(ppc64le|powerpc64le)$")
        set(qemu qemu-ppc64le)
    else()
        set(qemu qemu-${processor})
    endif()
endif()
# On the PATH, where Debian puts it.
find_program(VORNA_QEMU NAMES ${qemu} ${qemu}-static NO_CMAKE_SYSTEM_PATH)
if(NOT VORNA_QEMU)
    message(FATAL_ERROR "a cross build for ${processor} runs vorna-ttlgen, built for ${processor}, "
        "to write the phaser's Turtle files, and finds no ${qemu} to run it: install qemu-user "
        "(Debian's package qemu-user, or qemu-user-static), or name an emulator with "
        "-DCMAKE_CROSSCOMPILING_EMULATOR=...")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(emulator ${VORNA_QEMU})
if(CMAKE_SYSROOT)
    list(APPEND emulator -L ${CMAKE_SYSROOT})
elseif(triplet AND IS_DIRECTORY /usr/${triplet}/lib)
    list(APPEND emulator -L /usr/${triplet})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${emulator}" CACHE STRING "Runs the target's programs on the build machine")
message(STATUS "Cross build: the target's programs run through ${emulator}")
