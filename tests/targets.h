// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_TARGETS_H
#define SIGPROBE_TESTS_TARGETS_H

// The targets the tests check, as each build describes itself, and how a run on a chosen
// processor is started and judged.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_tree.h"
#include "child_process.h"

// What a target releases, as its build names it.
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
    // The facts its build tree's description (sigprobe-build.json) gives.
    std::string preset;
    std::string system;
    std::string arch;
    bool isStatic = false;
    bool host = false; // the build that holds this test driver
    // The oldest glibc the program runs with, as "2.34"; "" where it needs none.
    std::string glibcFloor;
    ReleaseNames names;
    // For a run under Wine: the Windows version its prefix plays; "" for the first one.
    std::string windowsVersion;
};

// The items of a comma-separated list.
inline std::vector<std::string> ListItems(const std::string& list)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        const std::string::size_type end = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The description the build configured with that preset wrote of itself.
inline nlohmann::json BuildDescription(const std::string& preset)
{
    const std::string path = Built(preset, "sigprobe-build.json");
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path + " is missing: build the test driver, which configures every target");
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

// The name of one of the release's own files, as the builds name it: "source" (the source
// archive), "sbom", "sums" or "signature".
inline std::string ReleaseOwnFile(const std::string& key)
{
    try {
        return BuildDescription(SIGPROBE_HOST_PRESET).at("release").at(key).get<std::string>();
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string("the description of ") + SIGPROBE_HOST_PRESET + ": " + error.what());
    }
}

// A target as the build configured with that preset describes itself. Throws, naming the
// preset, where the description is missing or lacks a fact.
inline Target DescribedTarget(const std::string& preset)
{
    const nlohmann::json description = BuildDescription(preset);
    try {
        Target target;
        target.preset = description.at("preset").get<std::string>();
        if (target.preset != preset) {
            throw std::runtime_error("it describes the preset " + target.preset);
        }
        target.system = description.at("system").get<std::string>();
        target.arch = description.at("arch").get<std::string>();
        target.isStatic = description.at("static").get<bool>();
        target.host = preset == SIGPROBE_HOST_PRESET;
        target.glibcFloor = description.at("glibc_floor").get<std::string>();
        ReleaseNames& names = target.names;
        names.package = description.at("package").get<std::string>();
        names.archive_folder = description.at("archive_folder").get<std::string>();
        names.deb_arch = description.at("deb_arch").get<std::string>();
        names.rpm_arch = description.at("rpm_arch").get<std::string>();
        for (const nlohmann::json& file : description.at("files")) {
            names.files.push_back({file.at("kind").get<std::string>(), file.at("name").get<std::string>()});
            const std::string& kind = names.files.back().kind;
            const std::string& name = names.files.back().name;
            (kind == "deb" ? names.deb : kind == "rpm" ? names.rpm : names.archive) = name;
        }
        return target;
    } catch (const std::exception& error) {
        throw std::runtime_error("the description of " + preset + ": " + error.what());
    }
}

// Failure messages name the target instead of dumping its fields.
inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.preset << (target.windowsVersion.empty() ? "" : " " + target.windowsVersion);
}

// The targets this driver checks, in the order of CMakePresets.json.
inline const std::vector<Target>& AllTargets()
{
    static const std::vector<Target> targets = [] {
        std::vector<Target> described;
        for (const std::string& preset : ListItems(SIGPROBE_TEST_PRESETS)) {
            described.push_back(DescribedTarget(preset));
        }
        return described;
    }();
    return targets;
}

// Where tests/windows_runtime.sh makes the Windows runtime.
inline std::string WindowsRuntimeFolder()
{
    return SIGPROBE_WINDOWS_RUNTIME;
}

// The Windows versions whose prefixes the runtime holds, the first the one a plain run plays.
inline std::vector<std::string> WindowsVersions()
{
    return ListItems(SIGPROBE_WINDOWS_VERSIONS);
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

inline std::string FakeProgram(const Target& target)
{
    return Built(target.preset, RunsUnderWine(target) ? "tests/sigprobe_fake.exe" : "tests/sigprobe_fake");
}

inline std::string WindowsVersionOf(const Target& target)
{
    return target.windowsVersion.empty() ? WindowsVersions().front() : target.windowsVersion;
}

// "" where what a run of the target needs beyond its build is there: for Windows, the
// runtime with the prefix of its Windows version; else why not.
inline std::string RuntimeProblem(const Target& target)
{
    const std::string prefix = WindowsRuntimeFolder() + "/prefix-" + WindowsVersionOf(target);
    if (!RunsUnderWine(target) || Exists(prefix + ".made")) {
        return "";
    }
    return prefix + " is missing: the test windows_runtime makes it (tests/windows_runtime.sh)";
}

// "" when the program, or its test double, is built from the current sources; else why not.
inline std::string ProgramProblem(const Target& target)
{
    return BuildProblem(Program(target), ProgramSources);
}

inline std::string FakeProgramProblem(const Target& target)
{
    return BuildProblem(FakeProgram(target), FakeProgramSources);
}

// The same, and whatever else a run of it needs.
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

inline bool IsLinuxI386(const Target& target)
{
    return IsLinux(target) && target.arch == "i386";
}

// The Linux builds this machine runs as they are.
inline bool IsLinuxX64(const Target& target)
{
    return IsLinux(target) && target.arch == "x86_64";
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

inline std::vector<std::string> Concat(std::vector<std::string> front, const std::vector<std::string>& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// The start of a command that runs a Windows program with Wine in the tests' Windows
// runtime, with the prefix of the target's Windows version: every i386 program under
// qemu-i386 on the processor QEMU_CPU names, or as this kernel runs them.
inline std::vector<std::string> WindowsRun(const Target& target, bool emulated)
{
    return {"bash", SIGPROBE_SOURCE_DIR "/tests/windows_run.sh", WindowsRuntimeFolder(), WindowsVersionOf(target),
            emulated ? "emulated" : "native", "wine"};
}

// How a plain run of the target's programs is started on this machine: i386 programs, Wine's
// among them, as they are where the kernel runs them and through qemu-i386 where it does
// not, Windows ones with Wine in the Windows runtime. Asked only when a test runs, never
// while tests are listed.
inline std::vector<std::string> Launcher(const Target& target)
{
    if (RunsUnderWine(target)) {
        return WindowsRun(target, !KernelRunsI386().native);
    }
    if (IsLinuxI386(target) && !KernelRunsI386().native) {
        return {"qemu-i386"};
    }
    return {};
}

// How a run ends whose verdict rests on this reading.
inline std::string ExpectedEnding(std::uint32_t verdictReading)
{
    constexpr std::uint32_t MatchingSignature = 0x00060F81U;
    return verdictReading == MatchingSignature ? "exit 1" : "exit 0";
}

inline std::string ExpectedReport(const std::string& digits, const std::string& lineEnd)
{
    return lineEnd + "          quarne        " + digits + lineEnd + "          vusk        " + digits;
}

// A text with each line feed turned into the given line end.
inline std::string WithLineEnd(const std::string& text, const std::string& lineEnd)
{
    std::string converted;
    for (const char c : text) {
        converted += c == '\n' ? lineEnd : std::string(1, c);
    }
    return converted;
}

inline std::string UpperHex(std::uint32_t value)
{
    const char* digits = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16U]);
        value /= 16U;
    } while (value != 0U);
    return text;
}

// The published CPUID layout: families above 15 carry the excess in the extended family,
// and the model's high nibble goes to the extended model.
inline std::uint32_t EncodeSignature(unsigned family, unsigned model, unsigned stepping)
{
    const unsigned baseFamily = family > 15U ? 15U : family;
    const unsigned extendedFamily = family > 15U ? family - 15U : 0U;
    return (extendedFamily << 20U) | ((model >> 4U) << 16U) | (baseFamily << 8U) | ((model & 0xFU) << 4U)
           | (stepping & 0xFU);
}

inline std::string ProcessorProperties(unsigned family, unsigned model, unsigned stepping)
{
    return ",family=" + std::to_string(family) + ",model=" + std::to_string(model)
           + ",stepping=" + std::to_string(stepping);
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

// The targets whose programs this test build runs; a Windows one once for each Windows
// version that Wine plays.
inline std::vector<Target> RunnableTargets(bool (*wanted)(const Target&))
{
    std::vector<Target> runs;
    for (const Target& target : TargetsWhere(wanted)) {
        if (!RunsUnderWine(target)) {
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

// A test's name for the target, with the Windows version Wine plays where it has one.
inline std::string TargetName(const Target& target)
{
    return TestNameOf(target.preset) + (target.windowsVersion.empty() ? "" : "_" + target.windowsVersion);
}

inline std::vector<std::string> OnMatchingProcessor(const Target& target, const std::vector<std::string>& arguments = {})
{
    return OnProcessor(target, ProcessorProperties(15, 104, 1), arguments);
}

#endif
