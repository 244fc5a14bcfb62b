# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Puts Turtle files together from templates and the fragments that several
# bundles' Turtle share, so that each port, preset and pedal is written once.
# Included (include(cmake/AssembleTurtle.cmake)), it gives the functions below
# for files put together when the build folder is configured; run in script
# mode, it puts one file together at build time, when a fragment is itself
# built:
#   cmake -DTEMPLATE=in.ttl.in -DOUTPUT=out.ttl
#         -DFRAGMENTS="NAME=file;..."      each file's text as @NAME@ (see vorna_turtle_fragment)
#         -DVALUES="VAR=value;..."          the @VAR@s of the fragments and the template
#         [-DPHASER_TURTLE=ext.ttl]         the ext phaser's generated description: its
#                                           statement of control ports as @PHASER_CONTROLS@
#         -P AssembleTurtle.cmake
#
#   vorna_turtle_fragment(VAR FILE [NAME=value...])
# sets VAR to FILE's text: its leading comment and blank lines dropped (a
# fragment's own header, licence and what it is, stays in the fragment), the
# rest stripped and its @NAME@s filled in from the values given and then the
# caller's variables.
#
#   vorna_assemble_turtle(TEMPLATE in OUTPUT out [FRAGMENTS NAME=file...]
#                         [VALUES NAME=value...] [PHASER_TURTLE file])
# writes OUTPUT from TEMPLATE with its @NAME@s filled in: the values, then each
# fragment's text (which may use the values and the fragments before it).
#
# A placeholder that nothing fills stops the build, where CMake alone would
# write an empty index or port list.

# Fails unless every @NAME@ of TEXT is a variable here.
function(_vorna_turtle_require_filled text where)
    string(REGEX MATCHALL "@[A-Za-z_][A-Za-z0-9_]*@" placeholders "${text}")
    foreach(placeholder IN LISTS placeholders)
        string(REGEX REPLACE "^@(.*)@$" "\\1" name "${placeholder}")
        if(NOT DEFINED ${name})
            message(FATAL_ERROR "${where}: nothing fills ${placeholder}")
        endif()
    endforeach()
endfunction()

# NAME=value pairs, set in the caller's scope.
macro(_vorna_turtle_set_pairs)
    foreach(_vorna_pair ${ARGN})
        string(FIND "${_vorna_pair}" "=" _vorna_at)
        if(_vorna_at LESS 1)
            message(FATAL_ERROR "AssembleTurtle: '${_vorna_pair}' is no NAME=value")
        endif()
        string(SUBSTRING "${_vorna_pair}" 0 ${_vorna_at} _vorna_name)
        math(EXPR _vorna_at "${_vorna_at} + 1")
        string(SUBSTRING "${_vorna_pair}" ${_vorna_at} -1 _vorna_value)
        set(${_vorna_name} "${_vorna_value}")
    endforeach()
endmacro()

# A file read at configure time configures the folder again when it changes,
# as configure_file's input does.
function(_vorna_turtle_depends file)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    endif()
endfunction()

function(vorna_turtle_fragment _vorna_var _vorna_file)
    _vorna_turtle_set_pairs(${ARGN})
    _vorna_turtle_depends("${_vorna_file}")
    file(READ "${_vorna_file}" _vorna_text)
    while(_vorna_text MATCHES "^(#[^\n]*)?\n")
        string(REGEX REPLACE "^(#[^\n]*)?\n" "" _vorna_text "${_vorna_text}")
    endwhile()
    string(STRIP "${_vorna_text}" _vorna_text)
    _vorna_turtle_require_filled("${_vorna_text}" "${_vorna_file}")
    string(CONFIGURE "${_vorna_text}" _vorna_text @ONLY)
    set(${_vorna_var} "${_vorna_text}" PARENT_SCOPE)
endfunction()

function(vorna_assemble_turtle)
    cmake_parse_arguments(PARSE_ARGV 0 _vorna "" "TEMPLATE;OUTPUT;PHASER_TURTLE" "FRAGMENTS;VALUES")
    foreach(required TEMPLATE OUTPUT)
        if(NOT _vorna_${required})
            message(FATAL_ERROR "vorna_assemble_turtle: ${required} is missing")
        endif()
    endforeach()
    _vorna_turtle_set_pairs(${_vorna_VALUES})
    foreach(_vorna_fragment IN LISTS _vorna_FRAGMENTS)
        string(FIND "${_vorna_fragment}" "=" _vorna_at)
        string(SUBSTRING "${_vorna_fragment}" 0 ${_vorna_at} _vorna_name)
        math(EXPR _vorna_at "${_vorna_at} + 1")
        string(SUBSTRING "${_vorna_fragment}" ${_vorna_at} -1 _vorna_file)
        vorna_turtle_fragment(${_vorna_name} "${_vorna_file}")
    endforeach()

    if(_vorna_PHASER_TURTLE)
        # The generator writes the control ports as one statement, from the first
        # control port's "lv2:port [" to the "] ;" that closes the list at the
        # statement's indent.
        file(READ "${_vorna_PHASER_TURTLE}" _vorna_text)
        string(FIND "${_vorna_text}" "    lv2:port [\n        a lv2:InputPort, lv2:ControlPort ;" _vorna_from)
        if(_vorna_from LESS 0)
            message(FATAL_ERROR "${_vorna_PHASER_TURTLE}: no statement of control ports")
        endif()
        string(SUBSTRING "${_vorna_text}" ${_vorna_from} -1 _vorna_rest)
        string(FIND "${_vorna_rest}" "\n    ] ;\n" _vorna_to)
        if(_vorna_to LESS 0)
            message(FATAL_ERROR "${_vorna_PHASER_TURTLE}: the control ports' statement does not end")
        endif()
        math(EXPR _vorna_to "${_vorna_to} + 9")
        string(SUBSTRING "${_vorna_rest}" 0 ${_vorna_to} PHASER_CONTROLS)
        string(REGEX REPLACE "^    " "" PHASER_CONTROLS "${PHASER_CONTROLS}")
    endif()

    file(READ "${_vorna_TEMPLATE}" _vorna_text)
    _vorna_turtle_require_filled("${_vorna_text}" "${_vorna_TEMPLATE}")
    configure_file("${_vorna_TEMPLATE}" "${_vorna_OUTPUT}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vorna_assemble_turtle(TEMPLATE "${TEMPLATE}" OUTPUT "${OUTPUT}" PHASER_TURTLE "${PHASER_TURTLE}"
        FRAGMENTS ${FRAGMENTS} VALUES ${VALUES})
endif()
