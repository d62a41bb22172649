# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# The targets, as CMakePresets.json lists them, and how one is built. This is the one place
# that says what a target is: every configure preset that is not hidden, in the order of the
# file; the host's target, whose tree holds the test driver, is the one configure preset that
# the test presets belong to.
#
# The test driver's build includes this file. The scripts run it:
#   cmake -P cmake/TargetPresets.cmake -- targets
#       prints every target's preset, one a line
#   cmake -P cmake/TargetPresets.cmake -- host
#       prints the host's
#   cmake -P cmake/TargetPresets.cmake -- configure PRESET TREE [CONFIGURE_OPTION...]
#       configures the target of PRESET in the folder TREE, with those options
#   cmake -P cmake/TargetPresets.cmake -- build PRESET TREE [CONFIGURE_OPTION...]
#       configures it so and builds it; cmake --build takes its parallelism from
#       CMAKE_BUILD_PARALLEL_LEVEL, as ever

# Run by itself, it keeps the project's policies.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
cmake_path(SET sigprobe_presets_file NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json")

# sigprobe_json_column(OUT JSON FIELD DEFAULT PATH...) sets OUT to the list of FIELD of each
# element of the array at PATH in JSON (JSON itself without a PATH), in order; DEFAULT where an
# element has no FIELD.
function(sigprobe_json_column out json field default)
    string(JSON count LENGTH "${json}" ${ARGN})
    set(column "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE ${last})
            string(JSON value ERROR_VARIABLE missing GET "${json}" ${ARGN} ${index} ${field})
            if(missing)
                set(value "${default}")
            endif()
            list(APPEND column "${value}")
        endforeach()
    endif()
    set(${out} "${column}" PARENT_SCOPE)
endfunction()

# sigprobe_target_presets(TARGETS HOST) sets TARGETS to every target's preset and HOST to the
# host's.
function(sigprobe_target_presets targets_out host_out)
    file(READ "${sigprobe_presets_file}" presets)
    sigprobe_json_column(names "${presets}" name "" configurePresets)
    sigprobe_json_column(hidden "${presets}" hidden false configurePresets)
    set(targets "")
    foreach(name is_hidden IN ZIP_LISTS names hidden)
        if(NOT is_hidden)
            list(APPEND targets ${name})
        endif()
    endforeach()
    sigprobe_json_column(hosts "${presets}" configurePreset "" testPresets)
    list(REMOVE_DUPLICATES hosts)
    list(LENGTH hosts count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "CMakePresets.json: the test presets must all belong to one configure preset, not to: ${hosts}")
    endif()
    set(${targets_out} "${targets}" PARENT_SCOPE)
    set(${host_out} "${hosts}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()

# What follows "--" on the command line.
set(words "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
    if(after_dashes)
        list(APPEND words "${CMAKE_ARGV${index}}")
    elseif(CMAKE_ARGV${index} STREQUAL "--")
        set(after_dashes ON)
    endif()
endforeach()
list(POP_FRONT words command)

if(command STREQUAL "targets" OR command STREQUAL "host")
    sigprobe_target_presets(targets host)
    set(lines "${targets}")
    if(command STREQUAL "host")
        set(lines "${host}")
    endif()
    list(JOIN lines "\n" text)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}" COMMAND_ERROR_IS_FATAL ANY)
elseif(command STREQUAL "configure" OR command STREQUAL "build")
    list(POP_FRONT words preset tree)
    if(NOT tree)
        message(FATAL_ERROR "usage: cmake -P cmake/TargetPresets.cmake -- ${command} PRESET TREE [CONFIGURE_OPTION...]")
    endif()
    sigprobe_target_presets(targets host)
    if(NOT preset IN_LIST targets)
        message(FATAL_ERROR "${preset} is no target's configure preset in CMakePresets.json")
    endif()
    cmake_path(GET sigprobe_presets_file PARENT_PATH source)
    # A build started from inside another make runs on its own: that make's job slots do not
    # reach it.
    unset(ENV{MAKEFLAGS})
    unset(ENV{MAKELEVEL})
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" --preset "${preset}" -B "${tree}" ${words}
        COMMAND_ERROR_IS_FATAL ANY)
    if(command STREQUAL "build")
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
else()
    message(FATAL_ERROR "usage: cmake -P cmake/TargetPresets.cmake -- targets|host|configure|build PRESET TREE [CONFIGURE_OPTION...]")
endif()
