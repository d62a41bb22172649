// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Test double: replays the readings listed in SIGPROBE_FAKE_READINGS (hexadecimal,
// comma separated), one per call, so the tests choose what the program sees. Where
// SIGPROBE_FAKE_CALLS names a file, the list goes on across runs: the file holds a byte for
// each call made so far, so that runs one after another, as a script makes them on each
// processor, take their readings in turn. "abort" there ends the process as a crash would,
// before anything is written.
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

// The calls that earlier runs made, counted in the file, and this one added to them.
std::size_t CountedCall(const char* calls)
{
    std::FILE* file = std::fopen(calls, "ab");
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        FailTestDouble("cannot open SIGPROBE_FAKE_CALLS");
    }
    const long made = std::ftell(file);
    if (made < 0 || std::fputc('.', file) == EOF || std::fclose(file) != 0) {
        FailTestDouble("cannot count a call in SIGPROBE_FAKE_CALLS");
    }
    return static_cast<std::size_t>(made);
}

} // namespace

std::uint32_t QueryExtendedSignature()
{
    static std::size_t callIndex = 0;
    const char* listed = std::getenv("SIGPROBE_FAKE_READINGS");
    if (listed == nullptr) {
        FailTestDouble("SIGPROBE_FAKE_READINGS is not set");
    }
    const char* calls = std::getenv("SIGPROBE_FAKE_CALLS");
    if (calls != nullptr) {
        callIndex = CountedCall(calls);
    }
    const std::optional<std::string> item = ListedItem(listed, callIndex);
    if (!item) {
        FailTestDouble("called more often than SIGPROBE_FAKE_READINGS has readings");
    }
    ++callIndex;
    const std::optional<std::uint32_t> reading = ListedReading(*item);
    if (!reading) {
        FailTestDouble("a reading is not a 32-bit hexadecimal value");
    }
    return *reading;
}
