# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# What a release says about itself: its date, its licence and its history, all
# taken from files in the repository so that the program, the packages and the documents
# agree, and made the same way on every build of one commit.

# SOURCE_DATE_EPOCH, when set, is the release date (string(TIMESTAMP) honours it).
string(TIMESTAMP SIGPROBE_RELEASE_DATE "%Y-%m-%d" UTC)

# The licence's own copyright line, for the exe's version resource and the copyright file.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" SIGPROBE_COPYRIGHT_LINE REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT SIGPROBE_COPYRIGHT_LINE MATCHES "^Copyright \\(c\\) ([0-9-]+) (.+)$")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEARS HOLDER\"")
endif()
set(SIGPROBE_COPYRIGHT_YEARS "${CMAKE_MATCH_1}")
set(SIGPROBE_COPYRIGHT_HOLDER "${CMAKE_MATCH_2}")

# Compressed the way Debian wants it: best compression, no name and no time stamp inside.
function(sigprobe_gzip target source compressed)
    add_custom_command(OUTPUT "${compressed}"
        COMMAND gzip -9n -c "${source}" > "${compressed}"
        DEPENDS "${source}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${compressed}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ReadmeBlocks.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)

if(NOT WIN32)
    # The man page shows the README's scripts as they are written there.
    sigprobe_readme_block(script "Use in scripts" sh)
    sigprobe_roff_lines(SIGPROBE_MAN_SH_SCRIPT "${script}")
    sigprobe_readme_block(script "Use in scripts" yaml)
    sigprobe_roff_lines(SIGPROBE_MAN_ANSIBLE_TASKS "${script}")
    sigprobe_readme_block(script "What it prints" sh)
    sigprobe_roff_lines(SIGPROBE_MAN_VALUE_ONE_LINER "${script}")
    sigprobe_readme_block(script "On a machine with several processors" sh)
    sigprobe_roff_lines(SIGPROBE_MAN_EVERY_PROCESSOR_SCRIPT "${script}")
    foreach(command IN LISTS SIGPROBE_LINUX_COMMANDS)
        configure_file(doc/${command}.1.in ${command}.1 @ONLY)
        sigprobe_gzip(${command}_man_page "${CMAKE_CURRENT_BINARY_DIR}/${command}.1" "${CMAKE_CURRENT_BINARY_DIR}/${command}.1.gz")
    endforeach()
    sigprobe_gzip(sigprobe_changelog "${PROJECT_SOURCE_DIR}/doc/changelog" "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")

    # The machine-readable copyright file carries the licence text from LICENSE, after its
    # copyright line, indented one space with "." for empty lines.
    file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
    string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" licence "${licence}")
    string(REGEX REPLACE "\n+$" "" licence "${licence}")
    string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
    string(REGEX REPLACE "\n" "\n " licence "${licence}")
    set(SIGPROBE_LICENCE_TEXT " ${licence}")
    configure_file(doc/copyright.in copyright.base @ONLY)

    # rpm's %changelog, made from the Debian changelog.
    include(${CMAKE_CURRENT_LIST_DIR}/RpmChangelog.cmake)
    sigprobe_rpm_changelog("${PROJECT_SOURCE_DIR}/doc/changelog" ${SIGPROBE_RPM_RELEASE}
        "${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog")
endif()
