// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The CPUID tracers held to what they must see and say: the known-CPUID program, the readers of
// programs' code and of QEMU's log, and the programs they cannot read or find.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "cpuid_trace.h"
#include "expected_report.h"
#include "launcher.h"
#include "qemu_cpu.h"
#include "qemu_cpuid_log.h"
#include "scratch_folder.h"
#include "targets.h"
#include "text.h"

namespace {

const std::string KnownCpuidProgram = SIGPROBE_TEST_BUILD_DIR "/sigprobe_known_cpuid_program";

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
// The tracer itself, on the known-CPUID program, whose three CPUIDs are known, in each of its
// modes: the tests take faulting where the machine offers it, and stepping elsewhere.

struct ModeCase : NamedCase<ModeCase> {
    TraceMode mode;
    // How the mode words a stop it does not expect: after "stopped for ...".
    std::string notFor;
};

const std::vector<ModeCase> ModeCases = {
    {"stepping", TraceMode::Stepping, ", not for a single step"},
    {"faulting", TraceMode::Faulting, ", not for a CPUID"},
};

// Why the machine cannot trace in this mode, or "".
std::string ModeProblem(const ModeCase& mode)
{
    return mode.mode == TraceMode::Faulting ? CpuidFaultingProblem() : "";
}

// Each row of a mode the machine cannot trace in skips, saying why.
class TracerMode : public testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override
    {
        if (const std::string problem = ModeProblem(GetParam()); !problem.empty()) {
            GTEST_SKIP() << problem;
        }
    }
};

TEST_P(TracerMode, ReportsExactlyWhatTheKnownCpuidProgramExecutes)
{
    const ModeCase& mode = GetParam();
    const TracedRun traced = TraceCpuidBy(mode.mode, KnownCpuidProgram, {"main", "TwoMoreLeaves"});
    const std::vector<CpuidExecution> expected = {{0x0U, 0x0U}, {0x7U, 0x1U}, {0x80000000U, 0x2U}};
    EXPECT_EQ(traced.own, expected);
    EXPECT_EQ(traced.run.stdoutBytes, "three leaves\n\tread");
    EXPECT_EQ(traced.run.ending, "exit 3");
    // glibc's start-up asks the processor too; the tracer sees it and keeps it apart.
    EXPECT_GT(traced.elsewhere, 0U);

    const ChildResult untraced = RunChild({KnownCpuidProgram});
    EXPECT_EQ(untraced.stdoutBytes, traced.run.stdoutBytes);
    EXPECT_EQ(untraced.ending, traced.run.ending);
}

TEST_P(TracerMode, CountsOnlyTheNamedFunctionsAsOwnCode)
{
    const ModeCase& mode = GetParam();
    const TracedRun both = TraceCpuidBy(mode.mode, KnownCpuidProgram, {"main", "TwoMoreLeaves"});
    const TracedRun mainOnly = TraceCpuidBy(mode.mode, KnownCpuidProgram, {"main"});
    const std::vector<CpuidExecution> expected = {{0x0U, 0x0U}};
    EXPECT_EQ(mainOnly.own, expected);
    EXPECT_EQ(mainOnly.elsewhere, both.elsewhere + 2U);
}

// The program gets from each CPUID what the processor gives it unwatched, in every register.
TEST_P(TracerMode, HandsTheProgramTheProcessorsAnswers)
{
    const ModeCase& mode = GetParam();
    const TracedRun traced = TraceCpuidBy(mode.mode, KnownCpuidProgram, {"main", "TwoMoreLeaves"}, {"answers"});
    const ChildResult untraced = RunChild({KnownCpuidProgram, "answers"});
    EXPECT_EQ(traced.run.stdoutBytes, untraced.stdoutBytes);
    EXPECT_EQ(traced.run.ending, untraced.ending);
    EXPECT_EQ(Lines(untraced.stdoutBytes).size(), 5U) << untraced.stdoutBytes;
}

// Both modes see the same CPUIDs, the start-up's among them.
TEST(CpuidTracer, SeesTheSameInEachMode)
{
    if (const std::string problem = CpuidFaultingProblem(); !problem.empty()) {
        GTEST_SKIP() << problem;
    }
    const TracedRun stepped = TraceCpuidBy(TraceMode::Stepping, KnownCpuidProgram, {"main", "TwoMoreLeaves"});
    const TracedRun faulted = TraceCpuidBy(TraceMode::Faulting, KnownCpuidProgram, {"main", "TwoMoreLeaves"});
    EXPECT_EQ(faulted.own, stepped.own);
    EXPECT_EQ(faulted.elsewhere, stepped.elsewhere);
    EXPECT_EQ(faulted.run.stdoutBytes, stepped.run.stdoutBytes);
    EXPECT_EQ(faulted.run.ending, stepped.run.ending);
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, TracerMode, testing::ValuesIn(ModeCases), CaseNames());

struct UnreadableCase : NamedCase<UnreadableCase> {
    std::string program;
    bool stripped; // a copy without its symbol table instead
    std::vector<FunctionName> functions;
    std::vector<std::string> arguments;
    std::string messageBeforePath;
    std::string messageAfterPath;
};

const std::vector<UnreadableCase> UnreadableCases = {
    {"missing_program", SIGPROBE_TEST_BUILD_DIR "/no-such-program", false, {"main"}, {}, "cannot read ", ""},
    {"not_a_program", SIGPROBE_SOURCE_DIR "/tests/programs/known_cpuid_program.cpp", false, {"main"}, {}, "", " is neither an ELF nor a PE file"},
    {"no_symbols", KnownCpuidProgram, true, {"main"}, {}, "", " has no symbol table"},
    {"function_not_there", KnownCpuidProgram, false, {"main", "NoSuchFunction"}, {}, "", " has no function NoSuchFunction"},
    // "@" stands for how the mode words a stop it does not expect.
    {"unexpected_signal", KnownCpuidProgram, false, {"main"}, {"signal"}, "", " stopped for signal 10@"},
    {"another_process", KnownCpuidProgram, false, {"main"}, {"process"}, "", " stopped for ptrace event 1@"},
};

class UnreadableProgram : public testing::TestWithParam<std::tuple<ModeCase, UnreadableCase>> {
protected:
    void SetUp() override
    {
        if (const std::string problem = ModeProblem(std::get<0>(GetParam())); !problem.empty()) {
            GTEST_SKIP() << problem;
        }
    }
};

TEST_P(UnreadableProgram, FailsLoudly)
{
    const auto& [mode, unreadable] = GetParam();
    const ScratchFolder folder;
    std::string program = unreadable.program;
    if (unreadable.stripped) {
        program = folder.path() + "/stripped";
        ASSERT_EQ(RunChild({"objcopy", "--strip-all", unreadable.program, program}).ending, "exit 0");
    }
    EXPECT_EQ(ErrorOf([&] { TraceCpuidBy(mode.mode, program, unreadable.functions, unreadable.arguments); }),
              unreadable.messageBeforePath + program + std::regex_replace(unreadable.messageAfterPath, std::regex("@"), mode.notFor));
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, UnreadableProgram, testing::Combine(testing::ValuesIn(ModeCases), testing::ValuesIn(UnreadableCases)),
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

// Both ELF classes and both PE formats: every build's functions are found, the i386 builds'
// where no i386 program can run.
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
    // One that an optimiser may have inlined is no error where it is not found, and adds nothing.
    std::vector<CodeRange> withInlined;
    EXPECT_EQ(ErrorOf([&] { withInlined = FunctionRanges(Program(target), {"main", {"Query", true}}); }), "");
    EXPECT_EQ(withInlined.size(), FunctionRanges(Program(target), {"main"}).size());
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, ProgramSymbols, testing::ValuesIn(AllTargets()),
                         CaseNames());

// Stripping takes an exe's COFF symbol table away, and with it what tells the program's own
// functions from the C runtime's: a copy whose header points at no table must say so.
class ExeSymbols : public testing::TestWithParam<Target> {};

TEST_P(ExeSymbols, AreMissedLoudlyWhereTheHeaderPointsAtNoTable)
{
    const Target& target = GetParam();
    ASSERT_EQ(ProgramProblem(target), "");
    const ScratchFolder folder;
    const std::string copy = folder.path() + "/stripped.exe";
    std::filesystem::copy_file(Program(target), copy);
    std::fstream exe(copy, std::ios::in | std::ios::out | std::ios::binary);
    // The file header follows "PE\0\0" at the offset stored at 0x3C; its symbol table pointer
    // and count are its third and fourth fields.
    std::uint32_t signature = 0;
    exe.seekg(0x3C);
    exe.read(reinterpret_cast<char*>(&signature), sizeof signature);
    const std::uint32_t none[2] = {0, 0};
    exe.seekp(signature + 4 + 8);
    exe.write(reinterpret_cast<const char*>(none), sizeof none);
    exe.close();
    ASSERT_TRUE(exe);
    EXPECT_EQ(ErrorOf([&] { FunctionRanges(copy, ProgramFunctions); }), copy + " has no symbol table");
    EXPECT_EQ(ErrorOf([&] { FunctionRanges(Program(target), ProgramFunctions); }), "");
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, ExeSymbols, testing::ValuesIn(TargetsWhere(IsWindows)), CaseNames());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExeSymbols);

// ---------------------------------------------------------------------------------------
// QEMU's log, read line by line: each execution of a CPUID with the registers before it.

// A log's CPUIDs as "address: leaf/subleaf", in hexadecimal.
std::vector<std::string> CpuidsOf(const ProcessLog& log)
{
    std::vector<std::string> cpuids;
    for (const LoggedCpuid& cpuid : log.cpuids) {
        std::ostringstream text;
        text << std::hex << cpuid.address << ": " << cpuid.execution.leaf << "/" << cpuid.execution.subleaf;
        cpuids.push_back(text.str());
    }
    return cpuids;
}

const std::string LogCpuid = "----------------\n"
                             "IN: main\n"
                             "0x08049005:  0f a2                    cpuid    \n"
                             "\n";
const std::string LogLeafInEax = "----------------\n"
                                 "IN: main\n"
                                 "0x08049000:  b8 01 00 00 80           movl     $0x80000001, %eax\n"
                                 "\n";
const std::string LogRunLeafInEax = "Trace 0: 0x7f0000000040 [00000000/08049000/004000b3/00000201] main\n"
                                    "EAX=00000000 EBX=00000000 ECX=00000005 EDX=00000000\n"
                                    "EIP=08049000 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n"
                                    "ES =002b 00000000 ffffffff 00cff300 DPL=3 DS   [-WA]\n";
// The layout of QEMU 8 and later, with 64-bit guest addresses in the trace.
const std::string LogRunCpuid = "Trace 0: 0x7f0000000080 [00000000/0000000008049005/004000b3/00000201] main\n"
                                "EAX=80000001 EBX=00000000 ECX=00000005 EDX=00000000\n"
                                "EIP=08049005 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n";
const std::string LogRunCpuidAgain = "Trace 0: 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\n"
                                     "EAX=00000007 EBX=00000000 ECX=00000001 EDX=00000000\n"
                                     "ESI=00000000 EDI=00000000 EBP=00000000 ESP=3ffff760\n"
                                     "EIP=08049005 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n";
// A ten-byte instruction whose bytes hold "0f a2", which is no CPUID of its own.
const std::string LogLongInstruction = "----------------\n"
                                       "IN: main\n"
                                       "0x08049010:  c7 84 24 00 01 00 00 0f  movl     $0xa20f, 0x100(%esp)\n"
                                       "0x08049018:  a2 00\n"
                                       "\n"
                                       "Trace 0: 0x7f00000000c0 [00000000/08049010/004000b3/00000201] main\n"
                                       "EAX=80000001 EBX=00000000 ECX=00000000 EDX=00000000\n"
                                       "EIP=08049010 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n";

// An x86-64 guest (qemu-x86_64): 64-bit registers, four to a line, R8 to R15 among them, and
// RIP; the leaf is EAX, the low half of RAX.
const std::string Log64Cpuid = "----------------\n"
                               "IN: QueryExtendedSignature\n"
                               "0x14000151f:  0f a2                    cpuid    \n"
                               "\n";
const std::string Log64RunCpuid =
    "Trace 0: 0x7f0000000080 [0000000000000000/000000014000151f/1040c0b3/00000201] QueryExtendedSignature\n"
    "RAX=ffffffff80000001 RBX=0000000000000000 RCX=0000000000000003 RDX=000000000000004d\n"
    "RSI=00000040000af798 RDI=000000000000004d RBP=0000000000000000 RSP=00000040028b8520\n"
    "R8 =0000000000000025 R9 =0000000000000000 R10=0000000000000000 R11=00000040028b8fb1\n"
    "RIP=000000014000151f RFL=00000246 [---Z-P-] CPL=3 II=0 A20=1 SMM=0 HLT=0\n"
    "CS =0033 0000000000000000 ffffffff 00effb00 DPL=3 CS64 [-RA]\n"
    "EFER=0000000000000500\n";

// The qemu-user the samples below say wrote them: a version of the tests' own.
constexpr const char* SampleQemu = "qemu-i386 qemu-i386 version 9.9.9";

struct LogCase : NamedCase<LogCase> {
    std::string log;
    std::vector<std::string> cpuids; // where no error is expected
    std::string error;               // after "log, "
};

const std::vector<LogCase> LogCases = {
    {"cpuid_run_twice", LogLeafInEax + LogRunLeafInEax + LogCpuid + LogRunCpuid + LogRunCpuidAgain,
     {"8049005: 80000001/5", "8049005: 7/1"}, ""},
    {"long_instruction", LogLongInstruction, {}, ""},
    {"x86_64_registers", Log64Cpuid + Log64RunCpuid, {"14000151f: 80000001/3"}, ""},
    // An i386 instruction pointer after x86-64 registers names no execution of theirs.
    {"x86_64_registers_without_rip",
     Log64Cpuid + "Trace 0: 0x7f0000000080 [0000000000000000/000000014000151f/1040c0b3/00000201] main\n"
         + "RAX=0000000080000001 RBX=0000000000000000 RCX=0000000000000003 RDX=000000000000004d\n"
         + "EIP=4000151f EFL=00000246 [---Z-P-] CPL=3 II=0 A20=1 SMM=0 HLT=0\n" + Log64Cpuid,
     {}, "line 8: registers without RIP before it"},
    {"x86_64_register_not_hexadecimal",
     Log64Cpuid + "Trace 0: 0x7f0000000080 [0000000000000000/000000014000151f/1040c0b3/00000201] main\n"
         + "RAX=000000g080000001 RBX=0000000000000000 RCX=0000000000000003 RDX=000000000000004d\n",
     {}, "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 6 of log: RAX=000000g080000001 RBX=0000000000000000 RCX=0000000000000003 RDX=000000000000004d"},
    {"retranslated", LogLongInstruction + LogCpuid + LogRunCpuid
                         + "----------------\nIN: main\n0x08049005:  90                       nop      \n\n"
                         + LogRunCpuidAgain,
     {"8049005: 80000001/5"}, ""},
    {"stopped_before_it_ran",
     LogCpuid + LogRunCpuid + LogRunCpuidAgain
         + "Stopped execution of TB chain before 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\n",
     {"8049005: 80000001/5"}, ""},
    // The layout of QEMU 10 (Debian 13) for a chain stopped before a block: the guest address
    // alone in the brackets.
    {"stopped_with_the_guest_address_alone",
     Log64Cpuid + Log64RunCpuid
         + "Stopped execution of TB chain before 0x7f0000000080 [000000014000151f] QueryExtendedSignature\n",
     {}, ""},
    {"two_instructions_in_a_block",
     "----------------\nIN: main\n0x08049003:  90                       nop      \n"
     "0x08049004:  0f a2                    cpuid    \n\n",
     {}, "line 4: a block of more than one instruction: QEMU must translate one instruction per block"},
    // Two threads: each execution gets the registers before its own address.
    {"threads_interleaved",
     LogLeafInEax + LogCpuid + "Trace 0: 0x7f0000000040 [00000000/08049000/004000b3/00000201] main\n"
         + "Trace 3: 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\n"
         + "EAX=80000001 EBX=00000000 ECX=00000005 EDX=00000000\n"
         + "EIP=08049005 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n"
         + "EAX=00000000 EBX=00000000 ECX=00000006 EDX=00000000\n"
         + "EIP=08049000 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n",
     {"8049005: 80000001/5"}, ""},
    // A thread that ends between an execution and its registers leaves nothing to read but
    // where the execution is no CPUID.
    {"ended_before_registers_of_another_instruction",
     LogLeafInEax + "Trace 0: 0x7f0000000040 [00000000/08049000/004000b3/00000201] main\n", {}, ""},
    {"no_registers", LogCpuid + "Trace 0: 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\n" + LogCpuid,
     {}, "line 5: no registers after the execution at 0x8049005: QEMU must log \"cpu\" too"},
    {"registers_without_address",
     LogCpuid + "Trace 0: 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\n"
         + "EAX=80000001 EBX=00000000 ECX=00000005 EDX=00000000\n" + LogCpuid,
     {}, "line 7: registers without EIP before it"},
    {"registers_where_nothing_ran",
     LogCpuid + "EAX=80000001 EBX=00000000 ECX=00000005 EDX=00000000\n"
         + "EIP=08049005 EFL=00000202 [-------] CPL=3 II=0 A20=1 SMM=0 HLT=0\n",
     {}, "line 6: registers before 0x8049005, where no execution is due"},
    {"never_translated", LogRunCpuid, {}, "line 1: an execution at 0x8049005, where nothing was translated"},
    {"no_disassembler", "----------------\nIN: main\nOBJD-T: 0fa2\n\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 3 of log: OBJD-T: 0fa2"},
    {"trace_address_not_hexadecimal",
     LogCpuid + "Trace 0: 0x7f0000000080 [00000000/0804900g/004000b3/00000201] main\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 5 of log: Trace 0: 0x7f0000000080 [00000000/0804900g/004000b3/00000201] main"},
    {"trace_of_three_fields", LogCpuid + "Trace 0: 0x7f0000000080 [00000000/08049005/004000b3] main\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 5 of log: Trace 0: 0x7f0000000080 [00000000/08049005/004000b3] main"},
    {"registers_of_another_layout",
     LogCpuid + "Trace 0: 0x7f0000000080 [00000000/08049005/004000b3/00000201] main\nEAX=80000001 ECX=00000005\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 6 of log: EAX=80000001 ECX=00000005"},
    {"register_line_alone", "ESI=00000000 EDI=00000000 EBP=00000000 ESP=3ffff760\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 1 of log: ESI=00000000 EDI=00000000 EBP=00000000 ESP=3ffff760"},
    {"continuation_elsewhere", "----------------\nIN: main\n0x08049010:  c7 84 24 00 01 00 00 0f  movl     $0xa20f, 0x100(%esp)\n"
                               "0x08049019:  a2 00\n\n", {},
     "unreadable (qemu-i386 qemu-i386 version 9.9.9): line 4 of log: 0x08049019:  a2 00"},
};

class QemuLog : public testing::TestWithParam<LogCase> {};

TEST_P(QemuLog, GivesEachCpuidWithItsRegistersOrFailsLoudly)
{
    const LogCase& logCase = GetParam();
    std::istringstream in(logCase.log);
    std::vector<std::string> cpuids;
    const std::string error = ErrorOf([&] { cpuids = CpuidsOf(ReadQemuLog(in, "log", SampleQemu)); });
    EXPECT_EQ(error, logCase.error.empty() || logCase.error.rfind("unreadable", 0) == 0 ? logCase.error
                                                                                         : "log, " + logCase.error);
    EXPECT_EQ(cpuids, logCase.cpuids);
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, QemuLog, testing::ValuesIn(LogCases), CaseNames());

// The QEMU log tracer on the known-CPUID program, built by each dynamic Linux build that QEMU's log watches
// and run under its qemu-user.
class QemuTracedKnownCpuidProgram : public testing::TestWithParam<Target> {};

TEST_P(QemuTracedKnownCpuidProgram, ReportsExactlyItsOwnCpuids)
{
    const Target& target = GetParam();
    const std::string program = Built(target.preset, "tests/sigprobe_known_cpuid_program");
    ASSERT_EQ(BuildProblem(program, {"tests/programs/known_cpuid_program.cpp"}), "");
    const ScratchFolder bothLogs;
    const TracedRun both = TraceCpuidUnderQemu({Emulator(target), program}, program, {"main", "TwoMoreLeaves"}, bothLogs.path(),
                                                ToolVersion(Emulator(target)));
    const std::vector<CpuidExecution> expected = {{0x0U, 0x0U}, {0x7U, 0x1U}, {0x80000000U, 0x2U}};
    EXPECT_EQ(both.own, expected);
    EXPECT_EQ(both.run.stdoutBytes, "three leaves\n\tread");
    EXPECT_EQ(both.run.ending, "exit 3");
    EXPECT_GT(both.elsewhere, 0U);

    const ScratchFolder mainLogs;
    const TracedRun mainOnly = TraceCpuidUnderQemu({Emulator(target), program}, program, {"main"}, mainLogs.path(),
                                                    ToolVersion(Emulator(target)));
    EXPECT_EQ(mainOnly.own, (std::vector<CpuidExecution>{{0x0U, 0x0U}}));
    EXPECT_EQ(mainOnly.elsewhere, both.elsewhere + 2U);
}

// The known-CPUID program is built where the program is dynamic.
INSTANTIATE_TEST_SUITE_P(CpuidTracer, QemuTracedKnownCpuidProgram,
                         testing::ValuesIn(TargetsWhere([](const Target& target) { return IsWatchedByQemuLog(target) && IsDynamicLinux(target); })),
                         CaseNames());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QemuTracedKnownCpuidProgram);

// A program whose code is in no process's log, as when the exe Wine ran is another one, is
// never a run without CPUIDs: the tracer says so. Each target's program runs; its test double's
// code is looked for.
class ProgramNotInLog : public testing::TestWithParam<ProgramRun> {};

TEST_P(ProgramNotInLog, FailsLoudly)
{
    const auto& run = GetParam();
    ASSERT_EQ(ProgramRunProblem(run), "");
    ASSERT_EQ(FakeProgramProblem(run.target), "");
    const ScratchFolder logs;
    const std::string fake = FakeProgram(run.target);
    EXPECT_EQ(ErrorOf([&] {
                  TraceCpuidUnderQemu(Command(OnExpectedProcessor(run), Program(run.target)), fake, ProgramFunctions,
                                      logs.path(), QemuOf(run));
              }),
              "no QEMU log in " + logs.path() + " shows the code of " + fake + " running");
}

INSTANTIATE_TEST_SUITE_P(CpuidTracer, ProgramNotInLog, testing::ValuesIn(Runs(IsWatchedByQemuLog)), CaseNames());
// Empty where the driver is narrowed to targets that QEMU's log does not watch.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProgramNotInLog);

} // namespace
