# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Puts a Turtle file together from its template and the fragments that other
# bundles' Turtle share with it, so that each port is written once. Run in
# script mode, at build time when a fragment is itself built:
#   cmake -DTEMPLATE=in.ttl.in -DOUTPUT=out.ttl
#         -DFRAGMENTS="NAME=file;..."      each file's text, its leading comment
#                                           lines dropped, as @NAME@ (its own @VAR@s filled in)
#         -DVALUES="VAR=value;..."          the @VAR@s of the fragments and the template
#         [-DPHASER_TURTLE=ext.ttl]         the ext phaser's generated description: its
#                                           statement of control ports as @PHASER_CONTROLS@
#         -P AssembleTurtle.cmake
foreach(pair IN LISTS VALUES)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 value)
    set(${name} "${value}")
endforeach()

foreach(pair IN LISTS FRAGMENTS)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 file)
    file(READ "${file}" text)
    # The fragment's own header (licence, what it is) stays in the fragment.
    while(text MATCHES "^(#[^\n]*)?\n")
        string(REGEX REPLACE "^(#[^\n]*)?\n" "" text "${text}")
    endwhile()
    string(STRIP "${text}" text)
    string(CONFIGURE "${text}" text @ONLY)
    set(${name} "${text}")
endforeach()

if(DEFINED PHASER_TURTLE)
    # The generator writes the control ports as one statement, from the first
    # control port's "lv2:port [" to the "] ;" that closes the list at the
    # statement's indent.
    file(READ "${PHASER_TURTLE}" text)
    string(FIND "${text}" "    lv2:port [\n        a lv2:InputPort, lv2:ControlPort ;" from)
    if(from LESS 0)
        message(FATAL_ERROR "${PHASER_TURTLE}: no statement of control ports")
    endif()
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" "\n    ] ;\n" to)
    if(to LESS 0)
        message(FATAL_ERROR "${PHASER_TURTLE}: the control ports' statement does not end")
    endif()
    math(EXPR to "${to} + 9")
    string(SUBSTRING "${rest}" 0 ${to} PHASER_CONTROLS)
    string(REGEX REPLACE "^    " "" PHASER_CONTROLS "${PHASER_CONTROLS}")
endif()

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
