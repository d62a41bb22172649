// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_OBJDUMP_DISASSEMBLY_H
#define SIGPROBE_TESTS_OBJDUMP_DISASSEMBLY_H

// What objdump -d says of a function of a Linux program: the flags its calls of printf pass.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_version.h"

// The flag that each call of printf in a function passes, as objdump -d --no-show-raw-insn
// shows the function: for the checked printf the last constant stored to the first argument
// (%edi on x86-64, the stack's top on i386) since the call before, as glibc's headers pass the
// program's _FORTIFY_SOURCE level less one (to __printf_chk, or to __vprintf_chk from the
// headers' inline overload of printf); "plain" for plain printf, which takes none; "through
// SYMBOL" for a call of that overload, a function of the program's own, whose flag its own
// disassembly shows.
// "unreadable (OBJDUMP): LINE" for a checked call with no constant before it, and one entry
// "unreadable (OBJDUMP): (no call ...)" where the function calls neither, OBJDUMP being the
// objdump that printed it as ToolVersion names it.
inline std::vector<std::string> PrintfCallFlags(const std::string& disassembly, const std::string& objdump)
{
    std::vector<std::string> flags;
    const std::regex firstArgument(" +[0-9a-f]+:\t(mov|movl) +\\$0x([0-9a-f]+),(%edi|\\(%esp\\))");
    const std::regex checkedPrintf(" +[0-9a-f]+:\tcall +[0-9a-f]+ <_*v?printf_chk(@plt)?>");
    // The overload's mangled name: a function printf of this file's own (_ZL), with its
    // parameters.
    const std::regex overload(" +[0-9a-f]+:\tcall +[0-9a-f]+ <(_ZL6printf[A-Za-z0-9_]+)>");
    const std::regex plainPrintf(" +[0-9a-f]+:\tcall +[0-9a-f]+ <printf(@plt)?>");
    const std::regex anyCall(" +[0-9a-f]+:\tcall .*");
    std::string constant;
    std::stringstream lines(disassembly);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, firstArgument)) {
            constant = std::to_string(std::stoul(match[2].str(), nullptr, 16));
        } else if (std::regex_match(line, checkedPrintf)) {
            flags.push_back(constant.empty() ? Unreadable(objdump, line) : constant);
            constant.clear();
        } else if (std::regex_match(line, match, overload)) {
            flags.push_back("through " + match[1].str());
            constant.clear();
        } else if (std::regex_match(line, plainPrintf)) {
            flags.emplace_back("plain");
            constant.clear();
        } else if (std::regex_match(line, anyCall)) {
            constant.clear();
        }
    }
    if (flags.empty()) {
        flags.push_back(Unreadable(objdump, "(no call of printf in)\n" + disassembly));
    }
    return flags;
}

#endif
