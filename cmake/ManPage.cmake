# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# A program's man page written from its --help text, at configure time, so
# that the page says what --help says and needs no tool, and no run of a
# program built for another processor, to be made. The text has the form
# --help keeps anyway:
#   Usage: PROGRAM ARGUMENTS       the first line, the SYNOPSIS
#   paragraphs                     after a blank line: the DESCRIPTION, whose
#                                  first sentence is also the NAME line's
#   Heading:                       a line at the margin ending in ':' starts a
#                                  section (.SH HEADING)
#     -x, --name ARG  TEXT         in a section, an option entry: its names and
#                         TEXT     argument, two spaces or more, its text, which
#                                  goes on in lines indented further
#   paragraph                      a paragraph at the margin inside a section
#     command                      under "Examples:", each indented line is a
#                                  command, set as it is
#   vorna_man_page(TEXT_FILE OUTPUT VERSION)
# writes OUTPUT only when it changes, and configure runs again when TEXT_FILE
# changes.

# Text for roff: backslashes and hyphens escaped (options are typed as
# printed), and a line that would start with a request's dot or quote kept as
# text.
function(vorna_roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    if(text MATCHES "^[.']")
        string(PREPEND text "\\&")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An option entry's names in bold, its arguments in italics.
function(vorna_roff_option out term)
    set(words "")
    string(REPLACE " " ";" parts "${term}")
    foreach(part IN LISTS parts)
        set(comma "")
        if(part MATCHES "^(.*),$")
            set(part "${CMAKE_MATCH_1}")
            set(comma ",")
        endif()
        vorna_roff(part "${part}")
        if(part MATCHES "^\\\\-")
            list(APPEND words "\\fB${part}\\fR${comma}")
        else()
            list(APPEND words "\\fI${part}\\fR${comma}")
        endif()
    endforeach()
    list(JOIN words " " term)
    set(${out} "${term}" PARENT_SCOPE)
endfunction()

function(vorna_man_page text_file output version)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text_file})
    file(READ ${text_file} text)
    # One list element a line: the text's own semicolons and brackets must not
    # split or join them.
    string(FIND "${text}" "@VORNA_MARK" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${text_file} holds '@VORNA_MARK', which vorna_man_page uses itself")
    endif()
    string(REPLACE ";" "@VORNA_MARK_SEMICOLON@" text "${text}")
    string(REPLACE "[" "@VORNA_MARK_OPEN@" text "${text}")
    string(REPLACE "]" "@VORNA_MARK_CLOSE@" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    list(POP_FRONT lines first)
    if(NOT first MATCHES "^Usage: ([^ ]+) (.*)$")
        message(FATAL_ERROR "${text_file} does not start with 'Usage: PROGRAM ARGUMENTS'")
    endif()
    set(program "${CMAKE_MATCH_1}")
    set(arguments "${CMAKE_MATCH_2}")

    # Each part of the page as it is read; "entry" is the option whose text
    # goes on, "examples" the commands of an Examples section.
    set(body "")
    set(section DESCRIPTION)
    set(description "")
    set(in_paragraph OFF)
    set(in_entry OFF)
    set(in_commands OFF)
    foreach(line IN LISTS lines)
        # The commands of an Examples section, one block.
        set(command OFF)
        if(section STREQUAL "EXAMPLES" AND line MATCHES "^  +([^ ].*)$")
            set(command "${CMAKE_MATCH_1}")
        endif()
        if(in_commands AND NOT command)
            string(APPEND body ".RE\n.fi\n")
            set(in_commands OFF)
        endif()
        if(command)
            if(NOT in_commands)
                string(APPEND body ".PP\n.nf\n.RS\n")
                set(in_commands ON)
            endif()
            vorna_roff(command "${command}")
            string(APPEND body "${command}\n")
        elseif(line STREQUAL "")
            set(in_paragraph OFF)
            set(in_entry OFF)
        elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
            string(TOUPPER "${CMAKE_MATCH_1}" section)
            string(APPEND body ".SH ${section}\n")
            set(in_paragraph OFF)
            set(in_entry OFF)
        elseif(line MATCHES "^  (-[^ ]*( [^ ]+)*)  +([^ ].*)$")
            vorna_roff_option(term "${CMAKE_MATCH_1}")
            vorna_roff(entry "${CMAKE_MATCH_3}")
            string(APPEND body ".TP\n${term}\n${entry}\n")
            set(in_entry ON)
        elseif(in_entry AND line MATCHES "^   +([^ ].*)$")
            vorna_roff(entry "${CMAKE_MATCH_1}")
            string(APPEND body "${entry}\n")
        elseif(line MATCHES "^[^ ]")
            if(NOT in_paragraph AND NOT body STREQUAL "")
                string(APPEND body ".PP\n")
            endif()
            if(section STREQUAL "DESCRIPTION")
                string(APPEND description "${line} ")
            endif()
            vorna_roff(paragraph "${line}")
            string(APPEND body "${paragraph}\n")
            set(in_paragraph ON)
            set(in_entry OFF)
        else()
            message(FATAL_ERROR "${text_file}: cannot place this line in a man page: '${line}'")
        endif()
    endforeach()
    if(in_commands)
        string(APPEND body ".RE\n.fi\n")
    endif()

    # NAME: the description's first sentence, as whatis lists it.
    string(FIND "${description}" ". " stop)
    string(SUBSTRING "${description}" 0 ${stop} summary)
    string(STRIP "${summary}" summary)
    string(REGEX REPLACE "\\.$" "" summary "${summary}")
    string(SUBSTRING "${summary}" 0 1 initial)
    string(SUBSTRING "${summary}" 1 -1 rest)
    string(TOLOWER "${initial}" initial)
    vorna_roff(summary "${initial}${rest}")
    vorna_roff(name "${program}")
    string(TOUPPER "${name}" title)
    set(synopsis "")
    string(REPLACE " " ";" words "${arguments}")
    foreach(word IN LISTS words)
        # [OPTIONS]: the brackets say that it may be left out, in roman.
        set(open "")
        set(close "")
        if(word MATCHES "^@VORNA_MARK_OPEN@(.*)@VORNA_MARK_CLOSE@$")
            set(word "${CMAKE_MATCH_1}")
            set(open "@VORNA_MARK_OPEN@")
            set(close "@VORNA_MARK_CLOSE@")
        endif()
        vorna_roff(word "${word}")
        list(APPEND synopsis "${open}\\fI${word}\\fR${close}")
    endforeach()
    list(JOIN synopsis " " synopsis)

    set(page ".\\\" Written by CMake from ${program}'s --help text; change that text instead.\n")
    string(APPEND page ".TH ${title} 1 \"\" \"${name} ${version}\" \"User Commands\"\n")
    string(APPEND page ".SH NAME\n${name} \\- ${summary}\n")
    string(APPEND page ".SH SYNOPSIS\n.B ${name}\n${synopsis}\n")
    string(APPEND page ".SH DESCRIPTION\n${body}")
    string(REPLACE "@VORNA_MARK_SEMICOLON@" ";" page "${page}")
    string(REPLACE "@VORNA_MARK_OPEN@" "[" page "${page}")
    string(REPLACE "@VORNA_MARK_CLOSE@" "]" page "${page}")
    file(CONFIGURE OUTPUT ${output} CONTENT "@page@" @ONLY)
endfunction()
