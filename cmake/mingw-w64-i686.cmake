# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# 32-bit Windows console programs from Debian's mingw-w64 cross compiler.
set(SIGPROBE_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
# i686 is the baseline the oldest machines we serve run; named here so a toolchain default cannot raise it.
set(CMAKE_CXX_FLAGS_INIT -march=i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
