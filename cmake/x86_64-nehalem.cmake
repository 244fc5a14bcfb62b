# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The x86-64 build as it is, marked as a cross build so that every test and
# build step runs through CMAKE_CROSSCOMPILING_EMULATOR (scripts/cross-test sets
# qemu-x86_64 -cpu Nehalem, a processor without AVX2).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
