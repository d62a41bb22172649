# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# The README's scripts are written once, there; the man page and the Windows zip's text take
# them from it. Block contents hold ";" (sh's ";;"), so they stay in quoted strings and never
# pass through a CMake list.

# sigprobe_readme_block(OUT HEADING LANGUAGE): the first ```LANGUAGE block under README.md's
# "## HEADING", each line ending in a line feed. A block that is not there stops the build.
function(sigprobe_readme_block out heading language)
    file(READ "${PROJECT_SOURCE_DIR}/README.md" readme)
    string(FIND "${readme}" "\n## ${heading}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "README.md has no heading \"## ${heading}\"")
    endif()
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${readme}" ${at} -1 section)
    string(FIND "${section}" "\n## " next)
    if(NOT next EQUAL -1)
        string(SUBSTRING "${section}" 0 ${next} section)
    endif()
    set(opening "\n```${language}\n")
    string(FIND "${section}" "${opening}" begin)
    if(begin EQUAL -1)
        message(FATAL_ERROR "README.md has no ${language} block under \"## ${heading}\"")
    endif()
    string(LENGTH "${opening}" opening_length)
    math(EXPR begin "${begin} + ${opening_length}")
    string(SUBSTRING "${section}" ${begin} -1 block)
    string(FIND "${block}" "\n```\n" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "README.md: the ${language} block under \"## ${heading}\" does not end")
    endif()
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${block}" 0 ${end} block)
    set(${out} "${block}" PARENT_SCOPE)
endfunction()

# sigprobe_roff_lines(OUT TEXT): TEXT as lines of a no-fill roff block that groff prints as
# they are: backslashes, minus signs and quotes escaped, and no line taken for a request.
function(sigprobe_roff_lines out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REPLACE "'" "\\(aq" text "${text}")
    string(REPLACE "`" "\\(ga" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" "\n\\&" text "${text}")
    set(${out} "\\&${text}" PARENT_SCOPE)
endfunction()

# sigprobe_indented(OUT TEXT SPACES): TEXT with every line indented, without its last line feed.
function(sigprobe_indented out text spaces)
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" "\n${spaces}" text "${text}")
    set(${out} "${spaces}${text}" PARENT_SCOPE)
endfunction()
