// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_CPUID_TRACE_H
#define SIGPROBE_TESTS_CPUID_TRACE_H

// Watches a program talk to the processor: runs it under ptrace, stopped at every CPUID it
// executes, and notes those of its own functions. Everything it cannot read or does not expect
// is an error (std::runtime_error), never an empty trace.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "program_code.h"

struct CpuidExecution {
    std::uint32_t leaf;    // EAX as the instruction found it
    std::uint32_t subleaf; // ECX as the instruction found it
};

inline bool operator==(const CpuidExecution& a, const CpuidExecution& b)
{
    return a.leaf == b.leaf && a.subleaf == b.subleaf;
}

void PrintTo(const CpuidExecution& execution, std::ostream* out);

// Where the kernel put the program: the start of its first mapping at file offset 0, read from
// the text of /proc/PID/maps.
std::uint64_t MappingStart(const std::string& maps, const std::string& program);

struct TracedRun {
    ChildResult run;                        // stdout bytes and ending, as without the tracer
    std::vector<CpuidExecution> own;        // by the named functions, in order
    std::size_t elsewhere = 0;              // by any other code: start-up, loader, libraries
};

// How the tracer stops the program at each CPUID: by stepping every instruction, or by having
// the kernel fault each CPUID (ARCH_SET_CPUID), which stops it only there.
enum class TraceMode { Stepping, Faulting };

// "" where this kernel and processor fault CPUID for a process, else why not.
std::string CpuidFaultingProblem();

// Runs program with arguments to its end under the tracer; the named functions are its own code.
// Faulting where this machine can, stepping elsewhere.
TracedRun TraceCpuid(const std::string& program, const std::vector<FunctionName>& functions,
                     const std::vector<std::string>& arguments = {});
TracedRun TraceCpuidBy(TraceMode mode, const std::string& program, const std::vector<FunctionName>& functions,
                       const std::vector<std::string>& arguments = {});

#endif
