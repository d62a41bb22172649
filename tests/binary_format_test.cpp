// Reads the headers of the built binaries instead of trusting the flags that made them.
#include <cstdint>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "child_process.h"

namespace {

// A header field as objdump -p prints it: the name, tabs, a hexadecimal value.
std::string HeaderField(const std::string& headers, const std::string& field)
{
    const std::regex line("(^|\n)" + field + "\t+([0-9a-fA-F]+)");
    std::smatch match;
    return std::regex_search(headers, match, line) ? match[2].str() : std::string("missing");
}

std::vector<std::string> ImportedDlls(const std::string& headers)
{
    std::vector<std::string> dlls;
    std::stringstream lines(headers);
    const std::string marker = "DLL Name: ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) {
            dlls.push_back(line.substr(at + marker.size()));
        }
    }
    return dlls;
}

class WindowsExecutable : public testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsExecutable);

TEST_P(WindowsExecutable, IsAHardenedConsoleProgramThatNeedsOnlySystemDlls)
{
    const std::string exe = Built(GetParam(), "sigprobe.exe");
    ASSERT_TRUE(Exists(exe)) << exe << " was not built";
    const ChildResult dump = RunChild({"i686-w64-mingw32-objdump", "-p", exe});
    ASSERT_EQ(dump.ending, "exit 0");

    EXPECT_EQ(HeaderField(dump.stdoutBytes, "Magic"), "010b") << "not PE32";
    EXPECT_EQ(HeaderField(dump.stdoutBytes, "Subsystem"), "00000003") << "not the console subsystem";
    const std::uint32_t dynamicBase = 0x0040U;
    const std::uint32_t nxCompat = 0x0100U;
    const std::string characteristics = HeaderField(dump.stdoutBytes, "DllCharacteristics");
    ASSERT_NE(characteristics, "missing");
    const auto flags = static_cast<std::uint32_t>(std::stoul(characteristics, nullptr, 16));
    EXPECT_EQ(flags & dynamicBase, dynamicBase) << "no ASLR";
    EXPECT_EQ(flags & nxCompat, nxCompat) << "no DEP";
    EXPECT_EQ(ImportedDlls(dump.stdoutBytes), (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

std::vector<std::string> EnabledWindowsPresets()
{
    return IsEnabled("windows-x86") ? std::vector<std::string>{"windows-x86"} : std::vector<std::string>{};
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, WindowsExecutable, testing::ValuesIn(EnabledWindowsPresets()),
                         [](const auto& info) { return TestNameOf(info.param); });

struct LinuxBuild {
    std::string preset;
    bool hasInterpreter;
};

void PrintTo(const LinuxBuild& build, std::ostream* out)
{
    *out << build.preset;
}

const std::vector<LinuxBuild> LinuxBuilds = {
    {"linux-x64", true},
    {"linux-x86", true},
    {"linux-x64-static", false},
};

bool HasLine(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex("(^|\n)" + pattern + "(\n|$)"));
}

class LinuxExecutable : public testing::TestWithParam<LinuxBuild> {};

TEST_P(LinuxExecutable, CarriesTheHardeningItWasBuiltWith)
{
    const LinuxBuild& build = GetParam();
    const std::string program = Built(build.preset, "sigprobe");
    ASSERT_TRUE(Exists(program)) << program << " was not built";
    const ChildResult elf = RunChild({"readelf", "-W", "--file-header", "--program-headers", "--dynamic", "--syms", program});
    ASSERT_EQ(elf.ending, "exit 0");
    const std::string& headers = elf.stdoutBytes;

    EXPECT_TRUE(HasLine(headers, " +Type: +DYN \\(Position-Independent Executable file\\)")) << "not PIE";
    EXPECT_TRUE(HasLine(headers, " +GNU_RELRO .*")) << "no RELRO segment";
    EXPECT_TRUE(HasLine(headers, " +0x0+1e \\(FLAGS\\) +BIND_NOW")) << "lazy binding left on";
    EXPECT_TRUE(HasLine(headers, " +[0-9]+: [0-9a-f]+ +[0-9]+ FUNC +GLOBAL +DEFAULT +[A-Z0-9]+ __printf_chk(@GLIBC_[0-9.]+)?( \\([0-9]+\\))?"))
        << "printf is not the checked form";
    EXPECT_EQ(HasLine(headers, " +INTERP .*"), build.hasInterpreter);
    EXPECT_EQ(HasLine(headers, " +0x0+1 \\(NEEDED\\) +Shared library: \\[libc\\.so\\.6\\]"), build.hasInterpreter)
        << "libc is the one library a dynamic build may need";
    EXPECT_FALSE(HasLine(headers, " +0x0+1 \\(NEEDED\\) +Shared library: \\[lib(stdc\\+\\+|gcc_s|m)\\.so.*"))
        << "needs more than libc";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LinuxExecutable);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, LinuxExecutable, testing::ValuesIn(OfEnabledPresets(LinuxBuilds)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

} // namespace
