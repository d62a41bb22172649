# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# 64-bit Windows console programs from Debian's mingw-w64 cross compiler.
set(SIGPROBE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The first x86-64 processors are the baseline; named here so a toolchain default cannot raise it.
set(CMAKE_CXX_FLAGS_INIT -march=x86-64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
