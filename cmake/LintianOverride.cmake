# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Whether the static package needs its lintian override. lintian before 2.136.0 (Debian 12's
# 2.116, Debian 13's 2.122) takes every "pie executable" for a shared library and so reports
# shared-library-lacks-prerequisites for a static PIE; 2.136.0 stopped (Debian bug #1068304).
# The package carries the override for the lintian of the system that makes it: an unused
# override is a fault of its own. Where no lintian is installed it carries it, for Debian 12
# and 13, where users check packages with the lintian that needs it.
# As a script: cmake -DLINTIAN_STATUS=TEXT -DDPKG_QUERY=VERSION -P cmake/LintianOverride.cmake
# prints "needed" or "not needed" for what dpkg-query -W -f='${db:Status-Abbrev} ${Version}'
# lintian printed, VERSION being that dpkg-query as sigprobe_dpkg_query_version names it.

set(SIGPROBE_LINTIAN_WITHOUT_STATIC_PIE_FAULT 2.136.0)

# sigprobe_dpkg_query_version(OUT): dpkg-query and what it says of its version, as a reader
# of its output names it where it cannot read a layout.
function(sigprobe_dpkg_query_version out)
    execute_process(COMMAND dpkg-query --version OUTPUT_VARIABLE said ERROR_QUIET RESULT_VARIABLE status)
    string(REGEX REPLACE "\n.*" "" said "${said}")
    if(NOT status EQUAL 0 OR said STREQUAL "")
        set(said "(no version: dpkg-query --version ended with ${status})")
    endif()
    set(${out} "dpkg-query ${said}" PARENT_SCOPE)
endfunction()

# sigprobe_lintian_override_needed(STATUS DPKG_QUERY OUT): OUT is ON where the lintian that
# STATUS (the dpkg-query line above, "" where dpkg knows no lintian) describes needs the
# override. A line of another form stops, naming that dpkg-query (DPKG_QUERY, with its version)
# and the line: "unreadable (DPKG_QUERY): [STATUS]".
function(sigprobe_lintian_override_needed status dpkg_query out)
    if(status MATCHES "^[uihrp]i[ R] *([0-9]+\\.[0-9]+(\\.[0-9]+)?)([-+~.][A-Za-z0-9.+~-]*)?$")
        if(CMAKE_MATCH_1 VERSION_LESS SIGPROBE_LINTIAN_WITHOUT_STATIC_PIE_FAULT)
            set(${out} ON PARENT_SCOPE)
        else()
            set(${out} OFF PARENT_SCOPE)
        endif()
    elseif(status STREQUAL "" OR status MATCHES "^[uihrp][ncUFhWt]")
        # Not installed, or only its configuration files left.
        set(${out} ON PARENT_SCOPE)
    else()
        message(FATAL_ERROR "unreadable (${dpkg_query}): [${status}]")
    endif()
endfunction()

# sigprobe_lintian_needs_static_pie_override(OUT): the same for this system's lintian.
function(sigprobe_lintian_needs_static_pie_override out)
    execute_process(COMMAND dpkg-query -W "-f=\${db:Status-Abbrev} \${Version}" lintian
        OUTPUT_VARIABLE status ERROR_QUIET RESULT_VARIABLE missing)
    if(NOT missing EQUAL 0)
        set(status "")
    endif()
    sigprobe_dpkg_query_version(dpkg_query)
    sigprobe_lintian_override_needed("${status}" "${dpkg_query}" needed)
    set(${out} ${needed} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    sigprobe_lintian_override_needed("${LINTIAN_STATUS}" "${DPKG_QUERY}" needed)
    if(needed)
        message("needed")
    else()
        message("not needed")
    endif()
endif()
