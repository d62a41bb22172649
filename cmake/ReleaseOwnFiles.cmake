# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# The files a release makes once, beside each target's own, one row a file: the key the build
# description gives it, and its name, in which @version@ is the release's version. The key is
# no release file: a signed release leaves it beside dist/ for the releaser to publish apart
# from the release files.
#
# The release command needs a name before any build is configured, to take away the key an
# earlier release left, so this file also runs by itself:
#   cmake -P cmake/ReleaseOwnFiles.cmake -- KEY
#       prints the name of the file of that key, where the name holds no version

# Run by itself, it keeps the project's policies.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

set(SIGPROBE_RELEASE_OWN_FILES
    "source     sigprobe-@version@.tar.gz"
    "sbom       sigprobe-@version@.spdx.json"
    "sums       SHA256SUMS"
    "signature  SHA256SUMS.asc"
    "key        release-key.asc")

# sigprobe_release_own_files(OUT VERSION) sets OUT to KEY;NAME;KEY;NAME... for that version,
# in the order of the table.
function(sigprobe_release_own_files out version)
    set(files "")
    foreach(row IN LISTS SIGPROBE_RELEASE_OWN_FILES)
        string(REGEX REPLACE " +" ";" row "${row}")
        list(GET row 0 key)
        list(GET row 1 name)
        string(CONFIGURE "${name}" name @ONLY)
        list(APPEND files ${key} "${name}")
    endforeach()
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()

# The last word of the command line; the name with its "@version@" as it stands.
math(EXPR last "${CMAKE_ARGC} - 1")
set(wanted "${CMAKE_ARGV${last}}")
sigprobe_release_own_files(files "@version@")
set(known "")
while(files)
    list(POP_FRONT files key name)
    list(APPEND known ${key})
    if(key STREQUAL wanted)
        if(name MATCHES "@version@")
            message(FATAL_ERROR "the ${key} file's name takes the version, which only a configured build knows: ${name}")
        endif()
        execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}" COMMAND_ERROR_IS_FATAL ANY)
        return()
    endif()
endwhile()
list(JOIN known ", " known)
message(FATAL_ERROR "usage: cmake -P cmake/ReleaseOwnFiles.cmake -- KEY, where KEY is one of ${known}; not \"${wanted}\"")
