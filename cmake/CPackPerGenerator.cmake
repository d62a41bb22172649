# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Read by cpack once for each generator. The archives, whose users may have no
# /usr/share/common-licenses, carry the notice and the full licence texts of what the program
# embeds beside its other documents; the Debian package names them in its copyright file and
# leaves the texts to /usr/share/common-licenses.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_SIGPROBE_NOTICE_DIR};${CPACK_SIGPROBE_DOC_DIR}")
endif()
