// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Watches the programs talk to the processor: every CPUID their own code executes, seen by a
// tracer that steps through them, and the tracer held to a fixture whose CPUIDs are known.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "cpuid_trace.h"
#include "expected_report.h"
#include "launcher.h"
#include "targets.h"

namespace {

const std::string Fixture = SIGPROBE_TEST_BUILD_DIR "/sigprobe_cpuid_fixture";

// The program's own functions: the one that issues the instruction and its caller.
const std::vector<std::string> ProgramFunctions = {"main", "QueryExtendedSignature"};

// The leaves alone, in hexadecimal: the programs leave the subleaf to chance.
std::vector<std::string> Leaves(const std::vector<CpuidExecution>& executions)
{
    std::vector<std::string> leaves;
    for (const CpuidExecution& execution : executions) {
        leaves.push_back("0x" + UpperHex(execution.leaf));
    }
    return leaves;
}

// The message of the error that the call throws, or "" if it throws none.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// ---------------------------------------------------------------------------------------
// The tracer itself, on a fixture whose three CPUIDs are known.

TEST(CpuidTracer, ReportsExactlyTheFixturesOwnCpuids)
{
    const TracedRun traced = TraceCpuid(Fixture, {"main", "TwoMoreLeaves"});
    const std::vector<CpuidExecution> expected = {{0x0U, 0x0U}, {0x7U, 0x1U}, {0x80000000U, 0x2U}};
    EXPECT_EQ(traced.own, expected);
    EXPECT_EQ(traced.run.stdoutBytes, "three leaves\n\tread");
    EXPECT_EQ(traced.run.ending, "exit 3");
    // glibc's start-up asks the processor too; the tracer sees it and keeps it apart.
    EXPECT_GT(traced.elsewhere, 0U);

    const ChildResult untraced = RunChild({Fixture});
    EXPECT_EQ(untraced.stdoutBytes, traced.run.stdoutBytes);
    EXPECT_EQ(untraced.ending, traced.run.ending);
}

TEST(CpuidTracer, CountsOnlyTheNamedFunctionsAsOwnCode)
{
    const TracedRun both = TraceCpuid(Fixture, {"main", "TwoMoreLeaves"});
    const TracedRun mainOnly = TraceCpuid(Fixture, {"main"});
    const std::vector<CpuidExecution> expected = {{0x0U, 0x0U}};
    EXPECT_EQ(mainOnly.own, expected);
    EXPECT_EQ(mainOnly.elsewhere, both.elsewhere + 2U);
}

struct UnreadableCase : NamedCase<UnreadableCase> {
    std::string program;
    bool stripped; // a copy without its symbol table instead
    std::vector<std::string> functions;
    std::vector<std::string> arguments;
    std::string messageBeforePath;
    std::string messageAfterPath;
};

const std::vector<UnreadableCase> UnreadableCases = {
    {"missing_program", SIGPROBE_TEST_BUILD_DIR "/no-such-program", false, {"main"}, {}, "cannot read ", ""},
    {"not_a_program", SIGPROBE_SOURCE_DIR "/tests/cpuid_fixture.cpp", false, {"main"}, {}, "", " is not an ELF file"},
    {"no_symbols", Fixture, true, {"main"}, {}, "", " has no symbol table"},
    {"function_not_there", Fixture, false, {"main", "NoSuchFunction"}, {}, "", " has no function NoSuchFunction"},
    {"unexpected_signal", Fixture, false, {"main"}, {"signal"}, "", " stopped for signal 10, not for a single step"},
    {"another_process", Fixture, false, {"main"}, {"process"}, "", " stopped for ptrace event 1, not for a single step"},
};

class UnreadableProgram : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableProgram, FailsLoudly)
{
    const UnreadableCase& unreadable = GetParam();
    const ScratchFolder folder;
    std::string program = unreadable.program;
    if (unreadable.stripped) {
        program = folder.path() + "/stripped";
        ASSERT_EQ(RunChild({"objcopy", "--strip-all", unreadable.program, program}).ending, "exit 0");
    }
    EXPECT_EQ(ErrorOf([&] { TraceCpuid(program, unreadable.functions, unreadable.arguments); }),
              unreadable.messageBeforePath + program + unreadable.messageAfterPath);
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, UnreadableProgram, testing::ValuesIn(UnreadableCases),
                         CaseNames());

struct MappingsCase : NamedCase<MappingsCase> {
    std::string maps;
    std::uint64_t start; // where no error is expected
    std::string error;
};

const std::string MapsHead = "55d0c0a00000-55d0c0a01000 r--p 00000000 fe:01 1234                       /opt/p q\n";
const std::string MapsText = "55d0c0a01000-55d0c0a02000 r-xp 00001000 fe:01 1234                       /opt/p q\n";
const std::string MapsLibrary = "7f0000000000-7f0000028000 r--p 00000000 fe:01 99 /usr/lib/libc.so.6\n";
const std::string MapsAnonymous = "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n";

const std::vector<MappingsCase> MappingsCases = {
    {"first_mapping", MapsLibrary + MapsHead + MapsText + MapsAnonymous, 0x55d0c0a00000U, ""},
    {"only_at_an_offset", MapsLibrary + MapsText + MapsAnonymous, 0, "no mapping of /opt/p q at file offset 0"},
    {"another_program", "55d0c0a00000-55d0c0a01000 r--p 00000000 fe:01 1234 /opt/p\n", 0,
     "no mapping of /opt/p q at file offset 0"},
    {"nothing", "", 0, "no mapping of /opt/p q at file offset 0"},
    {"line_without_inode", MapsLibrary + "55d0c0a00000-55d0c0a01000 r--p 00000000 fe:01\n" + MapsHead, 0,
     "cannot read line 2 of the mappings: 55d0c0a00000-55d0c0a01000 r--p 00000000 fe:01"},
    {"address_not_hexadecimal", "55d0c0a0000g-55d0c0a01000 r--p 00000000 fe:01 1234 /opt/p q\n", 0,
     "cannot read line 1 of the mappings: 55d0c0a0000g-55d0c0a01000 r--p 00000000 fe:01 1234 /opt/p q"},
    {"other_layout", "/opt/p q 55d0c0a00000\n", 0, "cannot read line 1 of the mappings: /opt/p q 55d0c0a00000"},
};

class Mappings : public testing::TestWithParam<MappingsCase> {};

TEST_P(Mappings, GiveTheProgramsFirstMappingOrFailLoudly)
{
    const MappingsCase& mappings = GetParam();
    std::uint64_t start = 0;
    EXPECT_EQ(ErrorOf([&] { start = MappingStart(mappings.maps, "/opt/p q"); }), mappings.error);
    EXPECT_EQ(start, mappings.start);
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, Mappings, testing::ValuesIn(MappingsCases),
                         CaseNames());

// Both ELF classes: the i386 builds' functions are found where no i386 program can run.
class ProgramSymbols : public testing::TestWithParam<Target> {};

TEST_P(ProgramSymbols, NameTheProgramsOwnFunctions)
{
    const Target& target = GetParam();
    ASSERT_EQ(ProgramProblem(target), "");
    const std::vector<CodeRange> ranges = FunctionRanges(Program(target), ProgramFunctions);
    ASSERT_GE(ranges.size(), ProgramFunctions.size());
    for (const CodeRange& range : ranges) {
        EXPECT_LT(range.begin, range.end);
    }
    // The first name missing is the one reported, so the program's own were all found; and a
    // name is matched whole, never as the start of another.
    EXPECT_EQ(ErrorOf([&] { FunctionRanges(Program(target), {"main", "QueryExtendedSignature", "Query"}); }),
              Program(target) + " has no function Query");
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, ProgramSymbols, testing::ValuesIn(TargetsWhere(IsLinux)),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// The programs: two readings, both of leaf 0x80000001, and nothing else from their own code.

class WatchedProgram : public testing::TestWithParam<Target> {};

TEST_P(WatchedProgram, ExecutesCpuidTwiceForLeaf80000001AndReportsAsUnwatched)
{
    const Target& target = GetParam();
    ASSERT_EQ(ProgramProblem(target), "");
    if (IsLinuxI386(target) && !KernelRunsI386().native) {
        GTEST_SKIP() << "i386 programs do not run natively here, so their instructions cannot be watched: "
                     << KernelRunsI386().reason;
    }
    const TracedRun traced = TraceCpuid(Program(target), ProgramFunctions);
    EXPECT_EQ(Leaves(traced.own), (std::vector<std::string>{"0x80000001", "0x80000001"}));

    const ChildResult untraced = RunChild({Program(target)});
    EXPECT_EQ(traced.run.stdoutBytes, untraced.stdoutBytes);
    EXPECT_EQ(traced.run.ending, untraced.ending);
}

INSTANTIATE_TEST_SUITE_P(LinuxTargets, WatchedProgram, testing::ValuesIn(TargetsWhere(IsLinux)),
                         CaseNames());

} // namespace
