# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Read by cpack once for each generator. The kinds of file whose row in the table of release
# kinds (cmake/ReleaseNames.cmake) says so carry the notice and the full licence texts of
# what the program embeds beside its other documents: a Linux archive's users may have no
# /usr/share/common-licenses. The Debian package names them in its copyright file and leaves
# the texts to /usr/share/common-licenses.
# cpack reads this file under CMake's oldest policies, which have no IN_LIST.
list(FIND CPACK_SIGPROBE_NOTICE_GENERATORS "${CPACK_GENERATOR}" notice_generator)
if(NOT notice_generator EQUAL -1)
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_SIGPROBE_NOTICE_DIR};${CPACK_SIGPROBE_DOC_DIR}")
endif()
