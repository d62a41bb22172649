// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_LISTED_READING_H
#define SIGPROBE_TESTS_LISTED_READING_H

// A reading as the test doubles of the query take it from their lists.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

// The value of hexadecimal digits that make a 32-bit value, and nothing else; none otherwise.
// "abort" ends the process as a crash would.
inline std::optional<std::uint32_t> ListedReading(const std::string& item)
{
    if (item == "abort") {
        std::abort();
    }
    std::size_t parsed = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(item, &parsed, 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (parsed != item.size() || value > 0xFFFFFFFFUL) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The item at INDEX (from 0) of a list of items joined by commas; none where the list is shorter.
inline std::optional<std::string> ListedItem(const std::string& list, std::size_t index)
{
    std::size_t begin = 0;
    for (std::size_t skipped = 0; skipped < index; ++skipped) {
        const std::size_t comma = list.find(',', begin);
        if (comma == std::string::npos) {
            return std::nullopt;
        }
        begin = comma + 1;
    }
    return list.substr(begin, list.find(',', begin) - begin);
}

#endif
