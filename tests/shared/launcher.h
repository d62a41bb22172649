// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_LAUNCHER_H
#define SIGPROBE_TESTS_LAUNCHER_H

// How this machine starts the programs of a target: the runs the program tests make of each
// target, and the command that starts a run.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "expected_report.h"
#include "qemu_cpu.h"
#include "targets.h"
#include "text.h"
#include "tool_version.h"

// Where tests/scripts/windows_runtime.sh makes the Windows runtime.
inline std::string WindowsRuntimeFolder()
{
    return SIGPROBE_WINDOWS_RUNTIME;
}

// The Windows versions that Wine plays for a Windows target, as Wine names them: the oldest its
// exe is made for, the one a plain run plays, and a current one.
inline std::vector<std::string> WindowsVersions(const Target& target)
{
    return {target.wineOldest, SIGPROBE_WINDOWS_CURRENT};
}

// How a target's programs are started: for a Windows target, the Windows version that Wine
// plays; and the processor, this machine's own or an emulated one.
struct ProgramRun {
    Target target;
    std::string windowsVersion; // a Windows target's, as Wine names it; "" for the others
    // The catalogue's processor qemu shows the program; none for this machine's processor.
    std::optional<CatalogueProcessor> processor;
};

// A plain run of the target: on this machine's processor, and for Windows with the first
// Windows version.
inline ProgramRun PlainRun(const Target& target)
{
    return {target, IsWindows(target) ? WindowsVersions(target).front() : "", std::nullopt};
}

// The run on an emulated processor: under qemu-user, or for Windows in the Windows runtime
// with Wine's own processes on it too.
inline ProgramRun OnProcessor(ProgramRun run, const CatalogueProcessor& processor)
{
    run.processor = processor;
    return run;
}

inline ProgramRun OnExpectedProcessor(ProgramRun run)
{
    return OnProcessor(std::move(run), TheExpectedProcessor);
}

// Failure messages name the run instead of dumping its fields.
inline void PrintTo(const ProgramRun& run, std::ostream* out)
{
    *out << run.target.preset << (run.windowsVersion.empty() ? "" : " " + run.windowsVersion);
}

// A test's name for the run: its target's, with the Windows version Wine plays where it has one
// (windows_x86_wine_winxp); the build's CTest list picks the Wine runs out by that "_wine_".
inline std::string CaseName(const ProgramRun& run)
{
    return CaseName(run.target) + (run.windowsVersion.empty() ? "" : "_wine_" + run.windowsVersion);
}

// The Wine prefix the runtime holds for the run, as tests/scripts/windows_run.sh names it: its kind and
// the Windows version it plays.
inline std::string WinePrefix(const ProgramRun& run)
{
    return run.target.wineArch + "-" + run.windowsVersion;
}

inline std::string FakeProgram(const Target& target)
{
    return Built(target.preset, IsWindows(target) ? "tests/sigprobe_fake.exe" : "tests/sigprobe_fake");
}

// tests/programs/stand_in_program.cpp as the target builds it.
inline std::string StandInProgram(const Target& target)
{
    return Built(target.preset, IsWindows(target) ? "tests/sigprobe_stand_in.exe" : "tests/sigprobe_stand_in");
}

// The test double's readings for runs one after another (SIGPROBE_FAKE_CALLS), one a run: each
// twice, for the run's two calls; a crash ("abort") once, since it ends the run at its first.
inline std::string FakeReadingsByRun(const std::vector<std::string>& readings)
{
    std::string listed;
    for (const std::string& reading : readings) {
        listed += (listed.empty() ? "" : ",") + (reading == "abort" ? reading : reading + "," + reading);
    }
    return listed;
}

// The same reading for each of the runs.
inline std::vector<std::string> EachRun(const std::string& reading, int runs)
{
    return std::vector<std::string>(static_cast<std::size_t>(runs), reading);
}

// Bytes as the stand-in program takes them in SIGPROBE_STAND_IN_OUTPUT.
inline std::string StandInOutput(const std::string& bytes)
{
    std::string escaped;
    for (const char c : bytes) {
        escaped += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\\' ? "\\\\" : std::string(1, c);
    }
    return escaped;
}

// "" where what the run needs beyond its target's build is there: for Windows, the runtime
// with the prefix of its Windows version; else why not.
inline std::string RuntimeProblem(const ProgramRun& run)
{
    const std::string prefix = WindowsRuntimeFolder() + "/prefix-" + WinePrefix(run);
    if (!IsWindows(run.target) || Exists(prefix + ".made")) {
        return "";
    }
    return prefix + " is missing: the test windows_runtime makes it (tests/scripts/windows_runtime.sh)";
}

// "" when the test double is built from the current sources; else why not.
inline std::string FakeProgramProblem(const Target& target)
{
    return BuildProblem(FakeProgram(target), FakeProgramSources);
}

// The same for the program or its test double, and whatever else the run needs.
inline std::string ProgramRunProblem(const ProgramRun& run)
{
    const std::string problem = ProgramProblem(run.target);
    return problem.empty() ? RuntimeProblem(run) : problem;
}

inline std::string FakeProgramRunProblem(const ProgramRun& run)
{
    const std::string problem = FakeProgramProblem(run.target);
    return problem.empty() ? RuntimeProblem(run) : problem;
}

// Whether this kernel executes programs in its compatibility mode itself (i386 ones on
// x86-64), and if not, why not: some kernels are built without IA32 emulation, and on others
// binfmt_misc hands them to an emulator.
struct CompatibilityModeSupport {
    bool native;
    std::string reason;
};

inline CompatibilityModeSupport KernelRunsCompatibilityMode()
{
    static const CompatibilityModeSupport support = [] {
        const std::optional<Target> linuxBuild = FirstTarget(IsLinuxInCompatibilityModeHere);
        if (!linuxBuild) {
            return CompatibilityModeSupport{false, "no Linux build of an instruction set this kernel runs in a compatibility mode"};
        }
        const ChildResult check
            = RunChild({"bash", SIGPROBE_SOURCE_DIR "/tests/scripts/i386_runs_natively.sh", Program(*linuxBuild)});
        return CompatibilityModeSupport{check.ending == "exit 0", check.stdoutBytes};
    }();
    return support;
}

// Whether this kernel executes the target's programs itself: those of the host's own
// instruction set always, those of its compatibility mode where it runs them.
inline bool KernelRunsProgramsOf(const Target& target)
{
    return HostTarget().arch == target.arch || (RunsInCompatibilityModeHere(target) && KernelRunsCompatibilityMode().native);
}

// The start of a command that starts programs as the run says. On an emulated processor:
// qemu-user with it, or for Windows Wine in the Windows runtime, every program of the exe's
// instruction set under qemu-user on the processor QEMU_CPU names. On this machine's
// processor: programs, Wine's among them, as they are where the kernel runs them and through
// qemu-user where it does not. Asked only when a test runs, never while tests are listed.
inline std::vector<std::string> Launcher(const ProgramRun& run)
{
    const Target& target = run.target;
    if (IsWindows(target)) {
        const bool emulated = run.processor || !KernelRunsProgramsOf(target);
        // The runs of one prefix and mode share one session of Wine: each run starts its own
        // processes only, on its own processor.
        const std::vector<std::string> wine = {"bash",          SIGPROBE_SOURCE_DIR "/tests/scripts/windows_run.sh",
                                               "--session",     WindowsRuntimeFolder(),
                                               WinePrefix(run), emulated ? "emulated" : "native",
                                               "wine"};
        return run.processor ? Concat({"env", "QEMU_CPU=" + QemuCpuOption(*run.processor, CpuModel(target))}, wine) : wine;
    }
    if (run.processor) {
        return {Emulator(target), "-cpu", QemuCpuOption(*run.processor, CpuModel(target))};
    }
    if (!KernelRunsProgramsOf(target)) {
        return {Emulator(target)};
    }
    return {};
}

// The qemu-user that shows the run's programs a processor, with its version, as a reader of
// its log names it: this machine's for a Linux target, the Windows runtime's own for Wine.
inline std::string QemuOf(const ProgramRun& run)
{
    if (!IsWindows(run.target)) {
        return ToolVersion(Emulator(run.target));
    }
    const ChildResult said = RunChild({"bash", SIGPROBE_SOURCE_DIR "/tests/scripts/windows_run.sh", "--session", WindowsRuntimeFolder(),
                                       WinePrefix(run), "native", Emulator(run.target), "--version"});
    const std::string first = said.stdoutBytes.substr(0, said.stdoutBytes.find('\n'));
    return Emulator(run.target) + " of the Windows runtime "
           + (said.ending == "exit 0" && !first.empty() ? first : "(no version: it ended with " + said.ending + ")");
}

// The command that starts the program as the run says, with these arguments.
inline std::vector<std::string> Command(const ProgramRun& run, const std::string& program,
                                        const std::vector<std::string>& arguments = {})
{
    return Concat(Launcher(run), Concat({program}, arguments));
}

// The runs of the wanted targets that this test build makes: a Windows target's once for each
// Windows version that Wine plays, where it runs Windows programs at all.
inline std::vector<ProgramRun> Runs(bool (*wanted)(const Target&))
{
    std::vector<ProgramRun> runs;
    for (const Target& target : TargetsWhere(wanted)) {
        if (!IsWindows(target)) {
            runs.push_back(PlainRun(target));
        } else if (SIGPROBE_RUNS_WINE) {
            for (const std::string& version : WindowsVersions(target)) {
                runs.push_back({target, version, std::nullopt});
            }
        }
    }
    return runs;
}

#endif
