# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Shared part of the Debian cross toolchain files: compilers named by triplet,
# libraries and pkg-config files from the multiarch folders of that triplet.
set(CMAKE_C_COMPILER ${VORNA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORNA_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VORNA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${VORNA_TRIPLET} /usr/lib/${VORNA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config must see the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VORNA_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
