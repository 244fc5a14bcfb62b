# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# The Turtle that declares a UI of the UI module in a bundle:
#
#   vorna_ui_turtle(BUNDLE_DIR dir          the bundle folder in the build folder
#       MANIFEST manifest.ttl               the bundle's own manifest, or none for a new one
#       UI uri                              the UI's URI
#       PLUGINS uri ...                     the plugins it is the UI of
#       [NOTIFY symbol])                    an output port whose values it reads
#
# writes BUNDLE_DIR/manifest.ttl (the bundle's own, then the plugins' ui:ui and
# the UI's binary) and BUNDLE_DIR/vorna-ui.ttl (what the UI asks of a host and
# offers it), each only when its text changes. With VORNA_UI off, the manifest
# is copied as it is and the UI is left out.
function(vorna_ui_turtle)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "BUNDLE_DIR;MANIFEST;UI;NOTIFY" "PLUGINS")
    set(ui_dir ${PROJECT_SOURCE_DIR}/ui/turtle)
    if(arg_MANIFEST)
        file(READ ${arg_MANIFEST} manifest)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_MANIFEST})
    else()
        file(READ ${ui_dir}/manifest-head.ttl manifest)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${ui_dir}/manifest-head.ttl ${ui_dir}/manifest-ui.ttl.in ${ui_dir}/vorna-ui.ttl.in)
    if(NOT VORNA_UI)
        file(CONFIGURE OUTPUT ${arg_BUNDLE_DIR}/manifest.ttl CONTENT "${manifest}" @ONLY)
        return()
    endif()
    set(VORNA_UI_URI ${arg_UI})
    set(VORNA_UI_PLUGINS "")
    set(VORNA_UI_NOTIFY "")
    foreach(plugin IN LISTS arg_PLUGINS)
        string(APPEND VORNA_UI_PLUGINS "<${plugin}> ui:ui <${arg_UI}> .\n")
        if(arg_NOTIFY)
            string(APPEND VORNA_UI_NOTIFY " ;\n    ui:portNotification [\n"
                "        ui:plugin <${plugin}> ;\n"
                "        lv2:symbol \"${arg_NOTIFY}\" ;\n"
                "        ui:protocol ui:floatProtocol\n    ]")
        endif()
    endforeach()
    configure_file(${ui_dir}/manifest-ui.ttl.in ${arg_BUNDLE_DIR}/manifest-ui.part @ONLY)
    file(READ ${arg_BUNDLE_DIR}/manifest-ui.part ui_part)
    file(REMOVE ${arg_BUNDLE_DIR}/manifest-ui.part)
    # The part's own licence header: the manifest has one already.
    string(REGEX REPLACE "^# SPDX-FileCopyrightText:[^\n]*\n# SPDX-License-Identifier:[^\n]*\n\n" ""
           ui_part "${ui_part}")
    file(CONFIGURE OUTPUT ${arg_BUNDLE_DIR}/manifest.ttl CONTENT "${manifest}\n${ui_part}" @ONLY)
    configure_file(${ui_dir}/vorna-ui.ttl.in ${arg_BUNDLE_DIR}/vorna-ui.ttl @ONLY)
endfunction()
