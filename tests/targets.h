#ifndef SIGPROBE_TESTS_TARGETS_H
#define SIGPROBE_TESTS_TARGETS_H

// The targets the tests run, and how a run on a chosen processor is started and judged.

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "build_tree.h"

struct Target {
    std::string preset;
    std::string program;
    std::string fakeProgram;
    // How a plain run is started on this machine. i386 programs run as they are: natively,
    // or where the kernel cannot, through the qemu-i386 binfmt handler the test command registers.
    std::vector<std::string> launcher;
    // qemu-user and its processor model, for runs on chosen processors; empty where there is none.
    std::string emulator;
    std::string cpuModel;
    // What the target's text stream turns each line feed into.
    std::string lineEnd;
    bool hasPosixOutput;
    bool runsUnderWine;
};

// Failure messages name the target instead of dumping its bytes.
inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.preset;
}

inline std::vector<std::string> WineLauncher()
{
    return {"env", "WINEPREFIX=" SIGPROBE_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
            "wine"};
}

// One line per target.
inline std::vector<Target> AllTargets()
{
    return {
        {"linux-x64", Built("linux-x64", "sigprobe"), Built("linux-x64", "tests/sigprobe_fake"), {},
         "qemu-x86_64", "qemu64", "\n", true, false},
        {"linux-x86", Built("linux-x86", "sigprobe"), Built("linux-x86", "tests/sigprobe_fake"), {},
         "qemu-i386", "qemu32", "\n", true, false},
        {"linux-x64-static", Built("linux-x64-static", "sigprobe"), Built("linux-x64-static", "tests/sigprobe_fake"), {},
         "qemu-x86_64", "qemu64", "\n", true, false},
        {"windows-x86", Built("windows-x86", "sigprobe.exe"), Built("windows-x86", "tests/sigprobe_fake.exe"),
         WineLauncher(), "", "", "\r\n", false, true},
    };
}

inline std::string ExpectedReport(const std::string& digits, const std::string& lineEnd)
{
    return lineEnd + "          quarne        " + digits + lineEnd + "          vusk        " + digits;
}

inline std::vector<std::string> Concat(std::vector<std::string> front, const std::vector<std::string>& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

inline std::vector<std::string> OnProcessor(const Target& target, const std::string& cpuProperties,
                                            const std::vector<std::string>& arguments = {})
{
    return Concat({target.emulator, "-cpu", target.cpuModel + cpuProperties, target.program}, arguments);
}

inline std::string ProcessorProperties(unsigned family, unsigned model, unsigned stepping)
{
    return ",family=" + std::to_string(family) + ",model=" + std::to_string(model)
           + ",stepping=" + std::to_string(stepping);
}

// The line of the target table for one preset.
inline Target TargetOf(const std::string& preset)
{
    for (const Target& target : AllTargets()) {
        if (target.preset == preset) {
            return target;
        }
    }
    throw std::invalid_argument("no target for preset " + preset);
}

#endif
