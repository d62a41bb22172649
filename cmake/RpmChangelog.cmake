# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# rpm keeps its history as %changelog: the entries of the Debian changelog, rewritten from
#   NAME (VERSION) DIST; urgency=U / "  * change" lines / " -- MAINTAINER  Day, DD Mon YYYY hh:mm:ss +zzzz"
# to
#   "* Day Mon DD YYYY MAINTAINER - VERSION-RELEASE" / "- change" lines,
# where RELEASE is the packaging's own revision. Lines of no other form are left out.
#
# Included, it defines sigprobe_rpm_changelog(CHANGELOG RELEASE OUT), which writes OUT. Run
# by itself it does the same:
#   cmake -DCHANGELOG=FILE -DRELEASE=N -DOUT=FILE -P cmake/RpmChangelog.cmake

function(sigprobe_rpm_changelog changelog release out)
    # Line by line through the text itself, not as a CMake list, which would split a line at
    # a ";" and join lines after an unmatched "[".
    file(READ "${changelog}" text)
    string(APPEND text "\n")
    set(rpm_changelog "")
    set(entry_version "")
    set(entry_changes "")
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" end)
        string(SUBSTRING "${text}" 0 ${end} line)
        math(EXPR next "${end} + 1")
        string(SUBSTRING "${text}" ${next} -1 text)
        if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
            set(entry_version "${CMAKE_MATCH_1}")
            set(entry_changes "")
        elseif(line MATCHES "^  \\* (.*)$")
            string(APPEND entry_changes "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)$")
            string(APPEND entry_changes "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
            if(rpm_changelog)
                string(APPEND rpm_changelog "\n")
            endif()
            string(APPEND rpm_changelog
                "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${entry_version}-${release}\n"
                "${entry_changes}")
        endif()
    endwhile()
    if(NOT rpm_changelog)
        message(FATAL_ERROR "${changelog} has no complete entry")
    endif()
    file(WRITE "${out}" "${rpm_changelog}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(variable CHANGELOG RELEASE OUT)
        if(NOT DEFINED ${variable})
            message(FATAL_ERROR "${variable} is not set: cmake -DCHANGELOG=FILE -DRELEASE=N -DOUT=FILE -P ${CMAKE_CURRENT_LIST_FILE}")
        endif()
    endforeach()
    sigprobe_rpm_changelog("${CHANGELOG}" "${RELEASE}" "${OUT}")
endif()
