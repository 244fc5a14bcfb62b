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
if(processor MATCHES "^(aarch64|arm64)$")
    set(qemu qemu-aarch64)
elseif(processor MATCHES "^arm")
    set(qemu qemu-arm)
elseif(processor MATCHES "^(x86_64|amd64|AMD64)$")
    set(qemu qemu-x86_64)
elseif(processor MATCHES "^i[3-6]86$")
    set(qemu qemu-i386)
elseif(processor MATCHES "^(ppc64le|powerpc64le)$")
    set(qemu qemu-ppc64le)
else()
    set(qemu qemu-${processor})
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
