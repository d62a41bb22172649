#ifndef SIGPROBE_TESTS_TARGETS_H
#define SIGPROBE_TESTS_TARGETS_H

// The targets the tests run, and how a run on a chosen processor is started and judged.

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "build_tree.h"
#include "child_process.h"

struct Target {
    std::string preset;
    std::string program;
    std::string fakeProgram;
    // How a plain run is started on this machine.
    std::vector<std::string> launcher;
    // qemu-user and its processor model, for runs on chosen processors; empty where there is none.
    std::string emulator;
    std::string cpuModel;
    // What the target's text stream turns each line feed into.
    std::string lineEnd;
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

// Whether this kernel executes i386 programs itself, and if not, why not: some kernels are
// built without IA32 emulation, and on others binfmt_misc hands them to an emulator.
struct I386Support {
    bool native;
    std::string reason;
};

inline I386Support KernelRunsI386()
{
    static const I386Support support = [] {
        for (const char* preset : {"linux-x86", "linux-x86-static"}) {
            const std::string program = Built(preset, "sigprobe");
            if (Exists(program)) {
                const ChildResult check
                    = RunChild({"bash", SIGPROBE_SOURCE_DIR "/tests/i386_runs_natively.sh", program});
                return I386Support{check.ending == "exit 0", check.stdoutBytes};
            }
        }
        return I386Support{true, "no i386 build to try"};
    }();
    return support;
}

// i386 programs run as they are where the kernel can run them, and through qemu-i386 where it cannot.
inline std::vector<std::string> I386Launcher()
{
    return KernelRunsI386().native ? std::vector<std::string>{} : std::vector<std::string>{"qemu-i386"};
}

// One line per target.
inline std::vector<Target> AllTargets()
{
    return {
        {"linux-x64", Built("linux-x64", "sigprobe"), Built("linux-x64", "tests/sigprobe_fake"), {},
         "qemu-x86_64", "qemu64", "\n", false},
        {"linux-x86", Built("linux-x86", "sigprobe"), Built("linux-x86", "tests/sigprobe_fake"), I386Launcher(),
         "qemu-i386", "qemu32", "\n", false},
        {"linux-x64-static", Built("linux-x64-static", "sigprobe"), Built("linux-x64-static", "tests/sigprobe_fake"), {},
         "qemu-x86_64", "qemu64", "\n", false},
        {"linux-x86-static", Built("linux-x86-static", "sigprobe"), Built("linux-x86-static", "tests/sigprobe_fake"),
         I386Launcher(), "qemu-i386", "qemu32", "\n", false},
        {"windows-x86", Built("windows-x86", "sigprobe.exe"), Built("windows-x86", "tests/sigprobe_fake.exe"),
         WineLauncher(), "", "", "\r\n", true},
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

// A run of the target's program on a chosen processor: an emulated one where an emulator can
// choose it, and otherwise the program's own main fed that reading by the test double.
inline std::vector<std::string> OnChosenProcessor(const Target& target, unsigned family, unsigned model,
                                                  unsigned stepping, const std::vector<std::string>& arguments = {})
{
    if (target.emulator.empty()) {
        const std::string reading = UpperHex(EncodeSignature(family, model, stepping));
        return Concat(Concat({"env", "SIGPROBE_FAKE_READINGS=" + reading + "," + reading}, target.launcher),
                      Concat({target.fakeProgram}, arguments));
    }
    return OnProcessor(target, ProcessorProperties(family, model, stepping), arguments);
}

inline std::vector<std::string> OnMatchingProcessor(const Target& target, const std::vector<std::string>& arguments = {})
{
    return OnChosenProcessor(target, 15, 104, 1, arguments);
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
