# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Linux on this machine's instruction set, with Debian's clang: a second compiler finds what
# one alone lets through. Its builds are checked, never released.
set(CMAKE_CXX_COMPILER clang++)
