// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "extended_signature.h"

int main()
{
    constexpr std::uint32_t ExpectedExtendedSignature = 0x00060F81U;

#if defined(SIGPIPE)
    // A reader that went away must not take the verdict with it: the write just fails.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif

    const std::uint32_t signature = QueryExtendedSignature();
    // Each conversion gets exactly its own type: long is 64 bits on LP64 Linux.
    std::printf("\n          quarne        %X", static_cast<unsigned int>(signature));
    std::printf("\n          vusk        %lX", static_cast<unsigned long>(signature));

    // The verdict rests on a fresh reading, not on the one printed above.
    return QueryExtendedSignature() == ExpectedExtendedSignature ? 1 : 0;
}
