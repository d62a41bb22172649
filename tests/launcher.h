// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_LAUNCHER_H
#define SIGPROBE_TESTS_LAUNCHER_H

// How this machine runs the builds as they are, the test double beside the program, and the
// runs the program tests make of each target.

#include <optional>
#include <string>
#include <vector>

#include "build_tree.h"
#include "child_process.h"
#include "commands.h"
#include "expected_report.h"
#include "targets.h"

// qemu-user for a Linux target's processor; Windows programs get theirs in the Windows
// runtime (WindowsRun).
inline std::string Emulator(const Target& target)
{
    return target.arch == "x86_64" ? "qemu-x86_64" : "qemu-i386";
}

inline std::string CpuModel(const Target& target)
{
    return target.arch == "x86_64" ? "qemu64" : "qemu32";
}

// The start of a command that runs a Windows program with Wine in the tests' Windows
// runtime, with the prefix of the target's Windows version: every i386 program under
// qemu-i386 on the processor QEMU_CPU names, or as this kernel runs them.
inline std::vector<std::string> WindowsRun(const Target& target, bool emulated)
{
    return {"bash", SIGPROBE_SOURCE_DIR "/tests/windows_run.sh", WindowsRuntimeFolder(), WindowsVersionOf(target),
            emulated ? "emulated" : "native", "wine"};
}

// The start of a command that runs Windows programs on an emulated processor with these
// properties: Wine's own, and whatever they start (cmd, the programs of a batch file).
inline std::vector<std::string> WindowsOnProcessor(const Target& target, const std::string& cpuProperties)
{
    return Concat({"env", "QEMU_CPU=" + CpuModel(target) + cpuProperties}, WindowsRun(target, true));
}

// A run of a program of the target on an emulated processor with these properties: under
// qemu-user, or for Windows in the Windows runtime with Wine's own processes on it too.
inline std::vector<std::string> OnProcessor(const Target& target, const std::string& program,
                                            const std::string& cpuProperties,
                                            const std::vector<std::string>& arguments = {})
{
    if (IsWindows(target)) {
        return Concat(WindowsOnProcessor(target, cpuProperties), Concat({program}, arguments));
    }
    return Concat({Emulator(target), "-cpu", CpuModel(target) + cpuProperties, program}, arguments);
}

inline std::vector<std::string> OnProcessor(const Target& target, const std::string& cpuProperties,
                                            const std::vector<std::string>& arguments = {})
{
    return OnProcessor(target, Program(target), cpuProperties, arguments);
}

inline std::string FakeProgram(const Target& target)
{
    return Built(target.preset, IsWindows(target) ? "tests/sigprobe_fake.exe" : "tests/sigprobe_fake");
}

// "" where what a run of the target needs beyond its build is there: for Windows, the
// runtime with the prefix of its Windows version; else why not.
inline std::string RuntimeProblem(const Target& target)
{
    const std::string prefix = WindowsRuntimeFolder() + "/prefix-" + WindowsVersionOf(target);
    if (!IsWindows(target) || Exists(prefix + ".made")) {
        return "";
    }
    return prefix + " is missing: the test windows_runtime makes it (tests/windows_runtime.sh)";
}

// "" when the test double is built from the current sources; else why not.
inline std::string FakeProgramProblem(const Target& target)
{
    return BuildProblem(FakeProgram(target), FakeProgramSources);
}

// The same for the program or its test double, and whatever else a run of it needs.
inline std::string ProgramRunProblem(const Target& target)
{
    const std::string problem = ProgramProblem(target);
    return problem.empty() ? RuntimeProblem(target) : problem;
}

inline std::string FakeProgramRunProblem(const Target& target)
{
    const std::string problem = FakeProgramProblem(target);
    return problem.empty() ? RuntimeProblem(target) : problem;
}

// Whether this kernel executes i386 programs itself, and if not, why not: some kernels are
// built without IA32 emulation, and on others binfmt_misc hands them to an emulator.
struct I386Support {
    bool native;
    std::string reason;
};

inline I386Support KernelRunsI386()
{
    static const I386Support support = [] {
        const std::optional<Target> i386 = FirstTarget(IsLinuxI386);
        if (!i386) {
            return I386Support{false, "no Linux i386 build to try"};
        }
        const ChildResult check = RunChild({"bash", SIGPROBE_SOURCE_DIR "/tests/i386_runs_natively.sh", Program(*i386)});
        return I386Support{check.ending == "exit 0", check.stdoutBytes};
    }();
    return support;
}

// How a plain run of the target's programs is started on this machine: i386 programs, Wine's
// among them, as they are where the kernel runs them and through qemu-i386 where it does
// not, Windows ones with Wine in the Windows runtime. Asked only when a test runs, never
// while tests are listed.
inline std::vector<std::string> Launcher(const Target& target)
{
    if (IsWindows(target)) {
        return WindowsRun(target, !KernelRunsI386().native);
    }
    if (IsLinuxI386(target) && !KernelRunsI386().native) {
        return {"qemu-i386"};
    }
    return {};
}

inline std::vector<std::string> OnExpectedProcessor(const Target& target, const std::vector<std::string>& arguments = {})
{
    return OnProcessor(target, ProcessorProperties(ExpectedProcessor), arguments);
}

// The targets whose programs this test build runs; a Windows one once for each Windows
// version that Wine plays.
inline std::vector<Target> RunnableTargets(bool (*wanted)(const Target&))
{
    std::vector<Target> runs;
    for (const Target& target : TargetsWhere(wanted)) {
        if (!IsWindows(target)) {
            runs.push_back(target);
        } else if (SIGPROBE_RUNS_WINE) {
            for (const std::string& version : WindowsVersions()) {
                Target run = target;
                run.windowsVersion = version;
                runs.push_back(run);
            }
        }
    }
    return runs;
}

#endif
