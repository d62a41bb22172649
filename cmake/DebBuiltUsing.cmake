# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Run by cpack after each generator. A Debian package whose program embeds libraries gains the
# Built-Using field, naming their source packages at their exact versions (Debian policy 7.8).
# CPack has no setting for that field, so dpkg-deb rebuilds the package with it; dpkg-deb
# keeps the files and their modes, and takes every time stamp from SOURCE_DATE_EPOCH.
file(STRINGS "${CPACK_SIGPROBE_BUILT_USING_FILE}" built_using LIMIT_COUNT 1)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$" OR NOT built_using)
        continue()
    endif()
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${unpacked}/DEBIAN/control" control)
    string(REPLACE "\nDescription:" "\nBuilt-Using: ${built_using}\nDescription:" control "${control}")
    file(WRITE "${unpacked}/DEBIAN/control" "${control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${unpacked}" "${package}"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${unpacked}")
endforeach()
