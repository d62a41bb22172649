// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_EXTENDED_SIGNATURE_H
#define SIGPROBE_EXTENDED_SIGNATURE_H

#include <cstdint>

// EAX of CPUID leaf 0x80000001, exactly as the processor delivers it:
// never masked, shifted or split into fields.
std::uint32_t QueryExtendedSignature();

#endif
