// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_MAN_PAGE_H
#define SIGPROBE_TESTS_MAN_PAGE_H

// The man page as groff renders it for a terminal: its sections and its examples.

#include <string>
#include <vector>

#include "text.h"

// A section of the page as man shows it: the lines after the heading, up to the next line
// that starts in the first column; none where there is no such heading.
inline std::vector<std::string> ManSection(const std::string& rendered, const std::string& heading)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : Lines(rendered)) {
        if (!line.empty() && line[0] != ' ') {
            inside = line == heading;
        } else if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

// The examples of a section: runs of lines indented deeper than its text (by .RS), without
// that indentation, each line ending in a line feed.
inline std::vector<std::string> ManBlocks(const std::vector<std::string>& section)
{
    const std::string indent(14, ' ');
    std::vector<std::string> blocks;
    std::string block;
    std::string blankLines;
    for (const std::string& line : section) {
        if (line.rfind(indent, 0) == 0) {
            block += blankLines + line.substr(indent.size()) + "\n";
            blankLines.clear();
        } else if (line.empty() && !block.empty()) {
            blankLines += "\n";
        } else if (!line.empty()) {
            if (!block.empty()) {
                blocks.push_back(block);
            }
            block.clear();
            blankLines.clear();
        }
    }
    if (!block.empty()) {
        blocks.push_back(block);
    }
    return blocks;
}

#endif
