// Reads the headers of the built binaries instead of trusting the flags that made them.
#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// Each DLL the exe imports from, with the names it imports, as objdump -p lists them.
std::map<std::string, std::vector<std::string>> ImportsByDll(const std::string& headers)
{
    std::map<std::string, std::vector<std::string>> imports;
    std::stringstream lines(headers);
    const std::regex dllLine("\tDLL Name: (.+)");
    const std::regex nameLine("\t[0-9a-f]+\t +[0-9]+ +([A-Za-z0-9_@?$]+)");
    std::string dll;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, dllLine)) {
            dll = match[1].str();
            imports[dll];
        } else if (line.empty()) {
            dll.clear();
        } else if (!dll.empty() && std::regex_match(line, match, nameLine)) {
            imports[dll].push_back(match[1].str());
        }
    }
    return imports;
}

// Everything the exe may import: functions that Windows XP SP3's KERNEL32.dll and msvcrt.dll
// export. A toolchain that starts to need anything newer would drop XP without a word.
const std::map<std::string, std::vector<std::string>> ImportsWindowsXpHas = {
    {"KERNEL32.dll",
     {"DeleteCriticalSection", "EnterCriticalSection", "FreeLibrary", "GetLastError", "GetModuleHandleA",
      "GetModuleHandleW", "GetProcAddress", "GetStartupInfoA", "InitializeCriticalSection", "IsDBCSLeadByteEx",
      "LeaveCriticalSection", "LoadLibraryA", "MultiByteToWideChar", "SetUnhandledExceptionFilter", "Sleep",
      "TlsGetValue", "VirtualProtect", "VirtualQuery", "WideCharToMultiByte"}},
    {"msvcrt.dll",
     {"__getmainargs", "__initenv", "__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode", "__set_app_type",
      "__setusermatherr", "_amsg_exit", "_cexit", "_errno", "_initterm", "_iob", "_lock", "_onexit", "_unlock",
      "abort", "atoi", "calloc", "exit", "fprintf", "fputc", "free", "fwrite", "localeconv", "malloc", "memcpy",
      "memset", "setlocale", "signal", "strchr", "strerror", "strlen", "strncmp", "vfprintf", "wcslen"}},
};

// The imports beyond that list, as "DLL!name", so a failure names each one.
std::vector<std::string> ImportsBeyondWindowsXp(const std::map<std::string, std::vector<std::string>>& imports)
{
    std::vector<std::string> beyond;
    for (const auto& [dll, names] : imports) {
        const auto allowed = ImportsWindowsXpHas.find(dll);
        for (const std::string& name : names) {
            if (allowed == ImportsWindowsXpHas.end()
                || std::find(allowed->second.begin(), allowed->second.end(), name) == allowed->second.end()) {
                beyond.push_back(dll + "!" + name);
            }
        }
        if (names.empty()) {
            beyond.push_back(dll + "!(nothing listed)");
        }
    }
    return beyond;
}

TEST(WindowsXpImports, NameEveryImportBeyondTheList)
{
    // objdump -p's import table, cut down: one allowed import, one from Vista, one unknown DLL.
    const std::string headers = "\tDLL Name: KERNEL32.dll\n"
                                "\tvma:  Hint/Ord Member-Name Bound-To\n"
                                "\te204\t  277  DeleteCriticalSection\n"
                                "\te21c\t  700  GetTickCount64\n"
                                "\n"
                                "\tDLL Name: bcrypt.dll\n"
                                "\te300\t   12  BCryptGenRandom\n"
                                "\n"
                                "\tDLL Name: msvcrt.dll\n"
                                "\te378\t   58  __getmainargs\n";
    EXPECT_EQ(ImportsBeyondWindowsXp(ImportsByDll(headers)),
              (std::vector<std::string>{"KERNEL32.dll!GetTickCount64", "bcrypt.dll!BCryptGenRandom"}));
}

// "Major" and "Minor" header fields read as one version, for comparing with Windows XP's 5.1.
std::pair<unsigned long, unsigned long> HeaderVersion(const std::string& headers, const std::string& field)
{
    return {std::stoul(HeaderField(headers, "Major" + field), nullptr, 16),
            std::stoul(HeaderField(headers, "Minor" + field), nullptr, 16)};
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
    const std::map<std::string, std::vector<std::string>> imports = ImportsByDll(dump.stdoutBytes);
    std::vector<std::string> dlls;
    for (const auto& entry : imports) {
        dlls.push_back(entry.first);
    }
    EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST_P(WindowsExecutable, LoadsOnWindowsXpSp3)
{
    const std::string exe = Built(GetParam(), "sigprobe.exe");
    ASSERT_TRUE(Exists(exe)) << exe << " was not built";
    const ChildResult dump = RunChild({"i686-w64-mingw32-objdump", "-p", exe});
    ASSERT_EQ(dump.ending, "exit 0");
    const std::pair<unsigned long, unsigned long> windowsXp{5, 1};
    EXPECT_LE(HeaderVersion(dump.stdoutBytes, "OSystemVersion"), windowsXp);
    EXPECT_LE(HeaderVersion(dump.stdoutBytes, "SubsystemVersion"), windowsXp);
    EXPECT_EQ(ImportsBeyondWindowsXp(ImportsByDll(dump.stdoutBytes)), std::vector<std::string>{});
}

TEST_P(WindowsExecutable, CarriesItsVersionForExplorer)
{
    const std::string exe = Built(GetParam(), "sigprobe.exe");
    ASSERT_TRUE(Exists(exe)) << exe << " was not built";
    const ChildResult exif = RunChild({"exiftool", "-S", "-FileVersionNumber", "-ProductVersionNumber", "-FileVersion",
                                       "-ProductVersion", "-ProductName", "-OriginalFileName", "-FileDescription",
                                       "-CompanyName", "-LegalCopyright", exe});
    ASSERT_EQ(exif.ending, "exit 0");
    EXPECT_EQ(exif.stdoutBytes, "FileVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "ProductVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "FileVersion: " SIGPROBE_VERSION "\n"
                                "ProductVersion: " SIGPROBE_VERSION "\n"
                                "ProductName: sigprobe\n"
                                "OriginalFileName: sigprobe.exe\n"
                                "FileDescription: Reports the x86 extended processor signature and whether it is 0x00060F81\n"
                                "CompanyName: The sigprobe developers\n"
                                "LegalCopyright: Copyright (c) 2026 The sigprobe developers\n");
}

// The application manifest as it sits in the exe's resources: plain UTF-8 text.
std::string EmbeddedManifest(const std::string& exe)
{
    const ChildResult bytes = RunChild({"cat", exe});
    const std::size_t begin = bytes.stdoutBytes.find("<?xml");
    const std::string end = "</assembly>";
    const std::size_t last = bytes.stdoutBytes.find(end, begin);
    if (begin == std::string::npos || last == std::string::npos) {
        return "";
    }
    return bytes.stdoutBytes.substr(begin, last + end.size() - begin);
}

TEST_P(WindowsExecutable, AsksToRunAsTheInvokerInAFormWindowsXpReads)
{
    const std::string exe = Built(GetParam(), "sigprobe.exe");
    ASSERT_TRUE(Exists(exe)) << exe << " was not built";
    const std::string manifest = EmbeddedManifest(exe);
    ASSERT_NE(manifest, "") << "no manifest in the resources";
    const std::regex trustInfo("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">\\s*<security>\\s*"
                               "<requestedPrivileges>\\s*"
                               "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\\s*"
                               "</requestedPrivileges>\\s*</security>\\s*</trustInfo>");
    EXPECT_TRUE(std::regex_search(manifest, trustInfo)) << manifest;
    EXPECT_TRUE(std::regex_search(manifest, std::regex("<assemblyIdentity type=\"win32\" name=\"sigprobe\" version=\""
                                                       SIGPROBE_VERSION ".0\" processorArchitecture=\"x86\"/>")))
        << manifest;
    // Windows XP SP2's loader takes down the system on an element that declares two namespaces.
    EXPECT_FALSE(std::regex_search(manifest, std::regex("<[^>]*xmlns[^>]*xmlns"))) << manifest;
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
    {"linux-x86-static", false},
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

// The newest glibc symbol version the program needs, as "2.34"; "none" for a static program.
std::string NewestGlibcNeeded(const std::string& versionInfo)
{
    const std::regex needed("Name: GLIBC_([0-9]+)\\.([0-9]+)");
    std::pair<unsigned long, unsigned long> newest{0, 0};
    for (auto it = std::sregex_iterator(versionInfo.begin(), versionInfo.end(), needed); it != std::sregex_iterator(); ++it) {
        newest = std::max(newest, std::make_pair(std::stoul((*it)[1].str()), std::stoul((*it)[2].str())));
    }
    return newest.first == 0 ? "none" : std::to_string(newest.first) + "." + std::to_string(newest.second);
}

TEST_P(LinuxExecutable, RunsWhereItsReadmeSays)
{
    const LinuxBuild& build = GetParam();
    const std::string program = Built(build.preset, "sigprobe");
    ASSERT_TRUE(Exists(program)) << program << " was not built";
    const ChildResult versions = RunChild({"readelf", "-W", "--version-info", program});
    ASSERT_EQ(versions.ending, "exit 0");
    // Dynamic builds: glibc 2.34 and later. Static builds: any kernel that glibc's start-up accepts.
    EXPECT_EQ(NewestGlibcNeeded(versions.stdoutBytes), build.hasInterpreter ? "2.34" : "none");
    const ChildResult notes = RunChild({"readelf", "-W", "--notes", program});
    ASSERT_EQ(notes.ending, "exit 0");
    EXPECT_TRUE(HasLine(notes.stdoutBytes, ".*NT_GNU_ABI_TAG .*OS: Linux, ABI: 3\\.2\\.0"))
        << "the oldest kernel the program starts on is no longer 3.2.0";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LinuxExecutable);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, LinuxExecutable, testing::ValuesIn(OfEnabledPresets(LinuxBuilds)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

} // namespace
