# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# How every LV2 bundle of the project is built and installed: those with a
# module, and those of Turtle files alone (the presets).
#
#   vorna_add_lv2_module(TARGET
#       BUNDLE vorna-sweep.lv2       the bundle folder, in the build folder and installed
#       OUTPUT_NAME vorna-sweep      the module's file name, without .so
#       EXPORT_MAP vorna-sweep.map   version script naming the entry points
#       SOURCES ...                  sources or $<TARGET_OBJECTS:...> of the module
#       TURTLE manifest.ttl ...)     the Turtle files that sit in the bundle folder
#
# The module lands in ${CMAKE_BINARY_DIR}/BUNDLE, where hosts find it beside its
# Turtle files (copied or generated there by the caller), and installs into
# ${LV2_INSTALL_DIR}/BUNDLE with them. The vorna_bundles target builds every
# bundle and nothing else.
#
# Every module exports its entry points alone, not even weak template instances
# of the C++ library, and a symbol missing from it fails the link rather than
# the host's dlopen. Compiled objects from other targets get hidden visibility
# from CMAKE_CXX_VISIBILITY_PRESET at the top level; the version script holds
# the line for whatever is linked in.
set(VORNA_GLIBC_COMPAT_SOURCE ${CMAKE_CURRENT_LIST_DIR}/GlibcCompat.cpp)
function(vorna_add_lv2_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "BUNDLE;OUTPUT_NAME;EXPORT_MAP" "SOURCES;TURTLE")
    foreach(required BUNDLE OUTPUT_NAME EXPORT_MAP SOURCES TURTLE)
        if(NOT arg_${required})
            message(FATAL_ERROR "vorna_add_lv2_module(${target}): ${required} is missing")
        endif()
    endforeach()
    set(bundle_dir ${CMAKE_BINARY_DIR}/${arg_BUNDLE})
    get_filename_component(export_map ${arg_EXPORT_MAP} ABSOLUTE)

    add_library(${target} MODULE ${arg_SOURCES})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${arg_OUTPUT_NAME}
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}
        LINK_DEPENDS ${export_map}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
    )
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${export_map}
        -Wl,--no-undefined
        -Wl,-z,defs
    )
    if(VORNA_STATIC_RUNTIME)
        # libstdc++ inside, the exception unwinder from the system's libgcc_s: GCC
        # 12's static unwinder asks for glibc 2.35 (_dl_find_object). Dropping the
        # unused sections of the runtime also drops their calls into the C
        # library, some of which only its newest versions have.
        target_link_options(${target} PRIVATE -static-libstdc++ -Wl,--gc-sections)
        # The C library's functions and variable that newer glibc versions give
        # new symbol versions, taken at their first (cmake/GlibcCompat.cpp).
        target_sources(${target} PRIVATE ${VORNA_GLIBC_COMPAT_SOURCE})
        set_source_files_properties(${VORNA_GLIBC_COMPAT_SOURCE} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "-ffunction-sections;-fdata-sections")
        foreach(name exp exp2 log log2 pow expf exp2f logf log2f powf __libc_single_threaded)
            target_link_options(${target} PRIVATE -Wl,--wrap=${name})
        endforeach()
    endif()

    set(destination ${LV2_INSTALL_DIR}/${arg_BUNDLE})
    install(TARGETS ${target} LIBRARY DESTINATION ${destination})
    list(TRANSFORM arg_TURTLE PREPEND ${bundle_dir}/)
    install(FILES ${arg_TURTLE} DESTINATION ${destination})
    add_dependencies(vorna_bundles ${target})
endfunction()

#   vorna_add_lv2_data_bundle(
#       BUNDLE vorna-sweep-presets.lv2   the bundle folder, in the build folder and installed
#       [SOURCE_DIR phaser               where its own files are, relative to the caller's folder
#        TURTLE manifest.ttl ...]        its own files, copied as they are
#       [GENERATED manifest.ttl ...])    its files that the caller writes into the bundle folder
#
# A bundle without a module, such as a preset bundle: its files are copied into
# ${CMAKE_BINARY_DIR}/BUNDLE when the build folder is configured (again whenever
# one of them changes), or written there by the caller then, so that hosts find
# it there beside the plugins' bundles, and install into ${LV2_INSTALL_DIR}/BUNDLE.
function(vorna_add_lv2_data_bundle)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "BUNDLE;SOURCE_DIR" "TURTLE;GENERATED")
    if(NOT arg_BUNDLE)
        message(FATAL_ERROR "vorna_add_lv2_data_bundle: BUNDLE is missing")
    endif()
    if(NOT arg_TURTLE AND NOT arg_GENERATED)
        message(FATAL_ERROR "vorna_add_lv2_data_bundle(${arg_BUNDLE}): no TURTLE, no GENERATED file")
    endif()
    if(arg_TURTLE AND NOT arg_SOURCE_DIR)
        message(FATAL_ERROR "vorna_add_lv2_data_bundle(${arg_BUNDLE}): SOURCE_DIR is missing")
    endif()
    set(bundle_dir ${CMAKE_BINARY_DIR}/${arg_BUNDLE})
    set(files "")
    foreach(ttl IN LISTS arg_TURTLE)
        configure_file(${arg_SOURCE_DIR}/${ttl} ${bundle_dir}/${ttl} COPYONLY)
        list(APPEND files ${bundle_dir}/${ttl})
    endforeach()
    foreach(ttl IN LISTS arg_GENERATED)
        if(NOT EXISTS ${bundle_dir}/${ttl})
            message(FATAL_ERROR "vorna_add_lv2_data_bundle(${arg_BUNDLE}): nothing wrote ${ttl}")
        endif()
        list(APPEND files ${bundle_dir}/${ttl})
    endforeach()
    install(FILES ${files} DESTINATION ${LV2_INSTALL_DIR}/${arg_BUNDLE})
endfunction()
