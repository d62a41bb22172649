// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_TARGETS_H
#define SIGPROBE_TESTS_TARGETS_H

// The targets the tests check, as the target table gives them, where their programs are, and
// how a run on a chosen processor is started.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "commands.h"
#include "expected_report.h"

// What a target releases, named by the build's own naming function from the row's facts.
// One file of the release and its kind: "deb", "rpm", "tar.gz" or "zip".
struct ReleaseFile {
    std::string kind;
    std::string name;
};

struct ReleaseNames {
    std::vector<ReleaseFile> files; // in the order the release kinds are listed
    std::string package;
    std::string archive;
    std::string archive_folder;
    std::string deb;      // empty where there is none
    std::string deb_arch;
    std::string rpm;      // empty where there is none
    std::string rpm_arch;
};

struct Target {
    // The row of cmake/targets.txt.
    std::string preset;
    std::string system;
    std::string arch;
    bool isStatic = false;
    bool host = false;
    // The oldest glibc the program runs with, as "2.34"; "" where it needs none.
    std::string glibcFloor;
    ReleaseNames names;
    // For a run under Wine: the Windows version its prefix plays; "" for the first one.
    std::string windowsVersion;
};

#include "target_rows.h"

// Failure messages name the target instead of dumping its fields.
inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.preset << (target.windowsVersion.empty() ? "" : " " + target.windowsVersion);
}

// The targets this driver checks, in table order.
inline const std::vector<Target>& AllTargets()
{
    static const std::vector<Target> targets = TargetRows();
    return targets;
}

inline bool IsLinux(const Target& target)
{
    return target.system == "linux";
}

inline bool RunsUnderWine(const Target& target)
{
    return target.system == "windows";
}

inline std::string Program(const Target& target)
{
    return Built(target.preset, RunsUnderWine(target) ? "sigprobe.exe" : "sigprobe");
}

inline std::string WindowsVersionOf(const Target& target)
{
    return target.windowsVersion.empty() ? WindowsVersions().front() : target.windowsVersion;
}

// "" when the program is built from the current sources; else why not.
inline std::string ProgramProblem(const Target& target)
{
    return BuildProblem(Program(target), ProgramSources);
}

// What the target's text stream turns each line feed into.
inline std::string LineEnd(const Target& target)
{
    return RunsUnderWine(target) ? "\r\n" : "\n";
}

// The targets of the table that are wanted, in table order.
template <typename Wanted>
std::vector<Target> TargetsWhere(Wanted wanted)
{
    std::vector<Target> chosen;
    for (const Target& target : AllTargets()) {
        if (wanted(target)) {
            chosen.push_back(target);
        }
    }
    return chosen;
}

// The first target of the table that is wanted, if any.
template <typename Wanted>
std::optional<Target> FirstTarget(Wanted wanted)
{
    for (const Target& target : AllTargets()) {
        if (wanted(target)) {
            return target;
        }
    }
    return std::nullopt;
}

// A test's name for the target, with the Windows version Wine plays where it has one.
inline std::string CaseName(const Target& target)
{
    return TestNameOf(target.preset) + (target.windowsVersion.empty() ? "" : "_" + target.windowsVersion);
}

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
    if (RunsUnderWine(target)) {
        return Concat(WindowsOnProcessor(target, cpuProperties), Concat({program}, arguments));
    }
    return Concat({Emulator(target), "-cpu", CpuModel(target) + cpuProperties, program}, arguments);
}

inline std::vector<std::string> OnProcessor(const Target& target, const std::string& cpuProperties,
                                            const std::vector<std::string>& arguments = {})
{
    return OnProcessor(target, Program(target), cpuProperties, arguments);
}

#endif
