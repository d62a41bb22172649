// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#include "extended_signature.h"

#if !defined(__i386__) && !defined(__x86_64__) && !defined(_M_IX86) && !defined(_M_X64)
#error "sigprobe reads the x86 CPUID instruction, which this target processor does not have"
#endif

#if defined(_WIN32)
// The one form that both mingw-w64 and the Windows platform compiler offer; it must not meet <cpuid.h>.
#include <intrin.h>
#else
// GCC and Clang: the intrinsic keeps EBX intact where 32-bit position-independent code holds its GOT.
#include <cpuid.h>
#endif

std::uint32_t QueryExtendedSignature()
{
    // No look at leaf 0x80000000 first: whatever this leaf answers is the answer, even on a
    // processor that does not implement it.
#if defined(_WIN32)
    int registers[4] = {};
    __cpuid(registers, static_cast<int>(0x80000001U));
    return static_cast<std::uint32_t>(registers[0]);
#else
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(0x80000001U, eax, ebx, ecx, edx);
    static_cast<void>(ebx);
    static_cast<void>(ecx);
    static_cast<void>(edx);
    return eax;
#endif
}
