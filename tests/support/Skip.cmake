# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# vorna_skip_tests(REASON TEST...): registers each TEST as one that skips with
# REASON through tests/support/skip.sh, so that it fails under VORNA_NO_SKIP as
# the tests' own skips do: for a tool or library that configure did not find,
# whose tests cannot even be built. (Skips by design, under emulation or in the
# sanitized build, are echo and exit 77 in their folders.)
function(vorna_skip_tests reason)
    foreach(test IN LISTS ARGN)
        add_test(NAME ${test}
            COMMAND sh -c ". \"$0\" && skip \"$1\"" ${PROJECT_SOURCE_DIR}/tests/support/skip.sh "${reason}")
    endforeach()
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# vorna_label_discovered(TARGET LABEL...): gives every GoogleTest case found in
# TARGET the labels, when ctest reads them. gtest_discover_tests(PROPERTIES
# LABELS ...) takes one label alone: it spreads a list into words.
function(vorna_label_discovered target)
    list(JOIN ARGN ";" labels)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${file} "if(${target}_TESTS)\n"
        "    set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
