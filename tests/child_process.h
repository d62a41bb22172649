// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_CHILD_PROCESS_H
#define SIGPROBE_TESTS_CHILD_PROCESS_H

// Runs a program as a child process, from an argument vector, with its output captured or
// sent where a test chooses, and tells how it ended.

#include <string>
#include <vector>

// Where the child's standard output goes.
enum class StdoutSink {
    Captured,   // a pipe the test reads to the end
    Closed,     // descriptor 1 is not open at all
    DeviceFull, // /dev/full: every write fails with ENOSPC
    ReaderGone, // a pipe whose read end was closed before the child started
};

// Where the child's standard error goes.
enum class StderrSink {
    Inherited,  // the test runner's own
    WithStdout, // wherever standard output goes, as a shell's 2>&1 sends it
};

struct ChildResult {
    std::string stdoutBytes;
    // "exit N" or "signal N", so a failed assertion tells how the child ended.
    std::string ending;
};

// "exit N" or "signal N" for a status that waitpid gave.
std::string DescribeEnding(int waitStatus);

// Runs argv[0] (looked up in PATH unless it is a path; "exit 127" if it cannot be executed) with the default SIGPIPE disposition, whatever the
// test runner's own is, so a missing guard in the program cannot be hidden by an
// inherited SIG_IGN.
ChildResult RunChild(const std::vector<std::string>& argv, StdoutSink sink = StdoutSink::Captured,
                     StderrSink errors = StderrSink::Inherited);

#endif
