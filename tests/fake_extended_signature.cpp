// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Test double: replays the readings listed in SIGPROBE_FAKE_READINGS (hexadecimal,
// comma separated), one per call, so the tests choose what the program sees.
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

[[noreturn]] void FailTestDouble(const char* why)
{
    std::fprintf(stderr, "fake QueryExtendedSignature: %s\n", why);
    std::exit(TestDoubleErrorStatus);
}

} // namespace

std::uint32_t QueryExtendedSignature()
{
    static std::size_t callIndex = 0;
    const char* listed = std::getenv("SIGPROBE_FAKE_READINGS");
    if (listed == nullptr) {
        FailTestDouble("SIGPROBE_FAKE_READINGS is not set");
    }
    const std::string readings = listed;
    std::size_t begin = 0;
    for (std::size_t skipped = 0; skipped < callIndex; ++skipped) {
        const std::size_t comma = readings.find(',', begin);
        if (comma == std::string::npos) {
            FailTestDouble("called more often than SIGPROBE_FAKE_READINGS has readings");
        }
        begin = comma + 1;
    }
    ++callIndex;
    const std::string item = readings.substr(begin, readings.find(',', begin) - begin);
    const std::optional<std::uint32_t> reading = ListedReading(item);
    if (!reading) {
        FailTestDouble("a reading is not a 32-bit hexadecimal value");
    }
    return *reading;
}
