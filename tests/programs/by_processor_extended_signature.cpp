// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Test double: answers for the processor that executes the call, as CPUID does, with the
// reading listed for it in SIGPROBE_PROCESSOR_READINGS (hexadecimal, comma separated, the
// first for processor 0). "abort" there ends the process as a crash would, before anything is
// written. A run pinned to one processor reads one answer twice; one that the system moves
// between processors may read two.
#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "extended_signature.h"
#include "listed_reading.h"

namespace {

// Stands apart from the program's own statuses (0 and 1) so a broken test double cannot pass.
constexpr int TestDoubleErrorStatus = 97;

[[noreturn]] void FailTestDouble(const std::string& why)
{
    std::fprintf(stderr, "by-processor QueryExtendedSignature: %s\n", why.c_str());
    std::exit(TestDoubleErrorStatus);
}

} // namespace

std::uint32_t QueryExtendedSignature()
{
    const char* listed = std::getenv("SIGPROBE_PROCESSOR_READINGS");
    if (listed == nullptr) {
        FailTestDouble("SIGPROBE_PROCESSOR_READINGS is not set");
    }
    const int processor = sched_getcpu();
    if (processor < 0) {
        FailTestDouble("sched_getcpu failed");
    }
    const std::optional<std::string> item = ListedItem(listed, static_cast<std::size_t>(processor));
    if (!item) {
        FailTestDouble("SIGPROBE_PROCESSOR_READINGS has no reading for processor " + std::to_string(processor));
    }
    const std::optional<std::uint32_t> reading = ListedReading(*item);
    if (!reading) {
        FailTestDouble("a reading is not a 32-bit hexadecimal value");
    }
    return *reading;
}
