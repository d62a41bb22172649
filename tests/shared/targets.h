// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_TARGETS_H
#define SIGPROBE_TESTS_TARGETS_H

// The targets the tests check, as each build describes itself, where their programs are, the
// predicates that choose among them, and the names the tests give them.

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

// The descriptions are read once, in targets.cpp: reading JSON is most of a file's compilation.
#include <nlohmann/json_fwd.hpp>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "text.h"

// One file of the release as the build names it: its kind (one row of the build's table of
// kinds, such as "deb"), its name, and, in the folder it unpacks into, the
// folder that the install tree's prefix becomes and the one the program sits in; then its
// kind's columns: whether it adds the notice and licence texts of what the program embeds
// beside the other documents, where its install tree has none, how it is signed ("none" or
// "rpmsign") and how its owners are listed.
struct ReleaseFile {
    std::string kind;
    std::string name;
    std::string prefix;
    std::string programFolder;
    bool addsNotice = false;
    std::string signing;
    std::string owners;
};

// What a target releases, as its build names it.
struct ReleaseNames {
    std::vector<ReleaseFile> files; // in the order the release kinds are listed
    std::string package;
    std::string deb_arch;
    std::string rpm_arch;
    std::string rpmRelease;  // the packaging's own revision of the version
    std::string maintainer;  // name and mail address
    std::string homepage;
    std::string summary;     // the project's description in one line
    // Where the install tree puts the papers beside the program: the README, changelog,
    // copyright and notice; "." on Windows.
    std::string docFolder;
    // The every-processor script, relative to the install prefix.
    std::string everyProcessor;
    // The lintian override the package carries, as a path in the install tree; "" for none.
    std::string lintianOverrides;
};

// An instruction set as the builds' table of them names it: by Debian's name, and the QEMU
// models and system emulator that stand for a processor and a machine of it.
struct InstructionSet {
    std::string debArch;
    std::string qemuCpu;
    std::string qemuSystem;
};

struct Target {
    // The facts its build tree's description (sigprobe-build.json) gives.
    std::string preset;
    std::string system;
    std::string arch;
    std::string cLibrary;   // as the compiler's headers say: "glibc" or "msvcrt"
    std::string elfMachine; // as elf.h names it, "EM_X86_64"; "" for Windows
    std::string rpmIsa;     // as rpm names it in a package's provides, "x86-64"
    // The qemu-user emulator and its processor model that show a program a chosen processor.
    std::string qemuUser;
    std::string qemuCpu;
    std::string tracer;     // what watches its CPUIDs: "ptrace" or "qemu-log"
    // The instruction set whose kernels run its programs in a compatibility mode ("x86_64" for
    // i386); "" for none.
    std::string compatibilityModeOf;
    std::string objdump;    // the binutils objdump of its toolchain
    // A Windows exe's facts, "" or none for the others: its PE format ("PE32" or "PE32+"), the
    // flags its header carries (as the PE format names them), the processor its manifest names,
    // the oldest Windows NT it declares ("5.1"), and the kind of Wine prefix that runs it.
    std::string peFormat;
    std::vector<std::string> peFlags;
    std::string manifestArch;
    std::string windowsFloor;
    std::string wineArch;   // "win32" or "win64", as Wine's WINEARCH names them
    std::string wineOldest; // Wine's name for the oldest Windows it declares: "winxp"
    bool isStatic = false;
    // Whether the release makes its files; a checked-only target's builds are tested and never
    // shipped.
    bool released = false;
    // The C library function a call of printf reaches at its fortify level, as its build found
    // by linking a call: "__printf_chk" or "__vprintf_chk" (checked), "printf" (plain); "" for
    // Windows builds, which have no checked one.
    std::string printfFunction;
    bool host = false; // the build that holds this test driver
    // The oldest glibc the program runs with, as "2.34"; "" where it needs none.
    std::string glibcFloor;
    // The control-flow protection its build gives: "" (none), "code" (compiled with it, but the
    // link drops the mark) or "marked" (the program is marked for IBT and SHSTK).
    std::string cfProtection;
    ReleaseNames names;
    // Every row of the builds' table of instruction sets, whichever this build is for.
    std::vector<InstructionSet> instructionSets;
};

// The description the build configured with that preset wrote of itself.
nlohmann::json BuildDescription(const std::string& preset);

// The name of one of the release's own files, as the builds name it: "source" (the source
// archive), "sbom", "sums" or "signature".
std::string ReleaseOwnFile(const std::string& key);

// A target as the build configured with that preset describes itself. Throws, naming the
// preset, where the description is missing or lacks a fact.
Target DescribedTarget(const std::string& preset);

// The build whose tree holds this test driver, built whichever targets the driver checks.
inline const Target& HostTarget()
{
    static const Target host = DescribedTarget(SIGPROBE_HOST_PRESET);
    return host;
}

// The instruction set that Debian calls so, from the table every build describes, whichever
// targets this driver checks.
inline std::optional<InstructionSet> InstructionSetOfDebianArch(const std::string& debArch)
{
    for (const InstructionSet& set : HostTarget().instructionSets) {
        if (set.debArch == debArch) {
            return set;
        }
    }
    return std::nullopt;
}

// The target's release file of that kind, if it makes one.
inline std::optional<ReleaseFile> FileOfKind(const Target& target, const std::string& kind)
{
    for (const ReleaseFile& file : target.names.files) {
        if (file.kind == kind) {
            return file;
        }
    }
    return std::nullopt;
}

// Failure messages name the target instead of dumping its fields.
inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.preset;
}

// The targets this driver checks, in the order of CMakePresets.json: the program and boot
// drivers the checked targets, the release driver the released ones.
inline const std::vector<Target>& AllTargets()
{
    static const std::vector<Target> targets = [] {
        std::vector<Target> described;
        for (const std::string& preset : Split(SIGPROBE_TEST_PRESETS, ',')) {
            described.push_back(DescribedTarget(preset));
        }
        return described;
    }();
    return targets;
}

inline bool IsLinux(const Target& target)
{
    return target.system == "linux";
}

inline bool IsWindows(const Target& target)
{
    return target.system == "windows";
}

inline bool IsStaticLinux(const Target& target)
{
    return IsLinux(target) && target.isStatic;
}

// The Linux builds whose programs take glibc, as their descriptions say.
inline bool IsGlibcLinux(const Target& target)
{
    return IsLinux(target) && target.cLibrary == "glibc";
}

inline bool IsDynamicLinux(const Target& target)
{
    return IsLinux(target) && !target.isStatic;
}

// The build that holds this test driver.
inline bool IsHost(const Target& target)
{
    return target.host;
}

// The programs that this machine's kernel may run in a compatibility mode, as their instruction
// set's row says: i386 ones, Linux and Windows, on x86-64.
inline bool RunsInCompatibilityModeHere(const Target& target)
{
    return !target.compatibilityModeOf.empty() && target.compatibilityModeOf == HostTarget().arch;
}

inline bool IsLinuxInCompatibilityModeHere(const Target& target)
{
    return IsLinux(target) && RunsInCompatibilityModeHere(target);
}

inline bool IsAnyTarget(const Target& /*target*/)
{
    return true;
}

// The Linux builds this machine runs as they are: those of its own instruction set.
inline bool IsLinuxOfThisMachine(const Target& target)
{
    return IsLinux(target) && target.arch == HostTarget().arch;
}

// The programs whose CPUIDs QEMU's log watches, as their builds say.
inline bool IsWatchedByQemuLog(const Target& target)
{
    return target.tracer == "qemu-log";
}

inline std::string Program(const Target& target)
{
    return Built(target.preset, IsWindows(target) ? "sigprobe.exe" : "sigprobe");
}

// "" when the program is built from the current sources; else why not.
inline std::string ProgramProblem(const Target& target)
{
    return BuildProblem(Program(target), ProgramSources);
}

// What the target's text stream turns each line feed into.
inline std::string LineEnd(const Target& target)
{
    return IsWindows(target) ? "\r\n" : "\n";
}

// The targets of the table that are wanted, in table order.
template <typename Wanted>
std::vector<Target> TargetsWhere(Wanted wanted)
{
    return RowsWhere(AllTargets(), wanted);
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

// A test's name for the target.
inline std::string CaseName(const Target& target)
{
    return TestNameOf(target.preset);
}

#endif
