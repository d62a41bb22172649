# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Run by cpack for each generator once the install tree is staged, stripped, and not yet
# packed. Where the kind of file that generator makes signs its program with Authenticode
# (cmake/ReleaseNames.cmake) and the release command was given a code-signing certificate,
# the program is signed here, in the staged tree, so that the file, the checksums and the bill
# of materials all speak of the signed program: Windows checks the exe, not the zip.
# Without a certificate nothing is touched, and the program is the unsigned build.
# The signing time is SOURCE_DATE_EPOCH and osslsigncode's RSA signatures are deterministic,
# so the same certificate gives the same bytes. A timestamp server, where the releaser names
# one, adds a countersignature of the server's own time.
# cpack reads this file under CMake's oldest policies, which have no IN_LIST.
list(FIND CPACK_SIGPROBE_AUTHENTICODE_GENERATORS "${CPACK_GENERATOR}" signed_generator)
if(signed_generator EQUAL -1 OR "$ENV{SIGPROBE_AUTHENTICODE_CERTIFICATE}" STREQUAL "")
    return()
endif()
# Anywhere in the staged tree, under the folder a kind may put it in.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_SIGPROBE_PROGRAM}")
list(LENGTH programs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "The staged ${CPACK_GENERATOR} tree holds ${count} files ${CPACK_SIGPROBE_PROGRAM}, not one, to sign: ${programs}")
endif()
set(timestamp "")
if(NOT "$ENV{SIGPROBE_TIMESTAMP_SERVER}" STREQUAL "")
    set(timestamp -ts "$ENV{SIGPROBE_TIMESTAMP_SERVER}")
endif()
execute_process(COMMAND osslsigncode sign -h sha256
        -certs "$ENV{SIGPROBE_AUTHENTICODE_CERTIFICATE}" -key "$ENV{SIGPROBE_AUTHENTICODE_KEY}"
        -time "$ENV{SOURCE_DATE_EPOCH}" ${timestamp} -in "${programs}" -out "${programs}.signed"
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE signed)
if(NOT signed EQUAL 0)
    file(REMOVE "${programs}.signed")
    message(FATAL_ERROR "osslsigncode could not sign ${programs}: ${said}")
endif()
# Over the staged file, which keeps its mode.
execute_process(COMMAND cp "${programs}.signed" "${programs}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${programs}.signed")
