// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_WINDOWS_TEXT_H
#define SIGPROBE_TESTS_WINDOWS_TEXT_H

// Checks of the texts a Windows user opens in Notepad.

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

// Each line feed of the text that no carriage return comes before, by its byte offset.
inline std::vector<std::size_t> BareLineFeeds(const std::string& text)
{
    std::vector<std::size_t> bare;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
            bare.push_back(at);
        }
    }
    return bare;
}

// Lines longer than the width, or with a byte outside printable ASCII, by line number from 1.
inline std::vector<std::size_t> LinesNotFitting(const std::string& text, std::size_t width)
{
    std::vector<std::size_t> lines;
    std::stringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
        if (line.size() > width || !printable) {
            lines.push_back(number);
        }
    }
    return lines;
}

#endif
