// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The Windows exe as Windows loads it: its PE headers, imports, version resource and manifest,
// read from the built binary instead of trusting the flags that made it.
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_table.h"
#include "child_process.h"
#include "pe_headers.h"
#include "targets.h"
#include "text.h"

namespace {

// What objdump -p says of an exe, and the import table read from it.
struct ExeHeaders {
    ChildResult dump;
    ImportTable imports;
};

// A Windows target's exe, built from the current sources, and what objdump says of it, read
// once for all the tests of a run.
class WindowsExecutable : public testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ProgramProblem(GetParam()), "");
        exe_ = Program(GetParam());
        static std::map<std::string, ExeHeaders> read;
        auto found = read.find(exe_);
        if (found == read.end()) {
            ExeHeaders headers;
            headers.dump = RunChild({GetParam().objdump, "-p", exe_});
            headers.imports = ReadImportTable(headers.dump.stdoutBytes);
            found = read.emplace(exe_, headers).first;
        }
        headers_ = &found->second;
        ASSERT_EQ(headers_->dump.ending, "exit 0");
    }

    const std::string& exe() const { return exe_; }
    const ChildResult& dump() const { return headers_->dump; }
    const ImportTable& imports() const { return headers_->imports; }

private:
    std::string exe_;
    const ExeHeaders* headers_ = nullptr;
};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsExecutable);

TEST_P(WindowsExecutable, IsAHardenedConsoleProgramThatNeedsOnlySystemDlls)
{
    EXPECT_EQ(HeaderField(dump().stdoutBytes, "Magic"), "010b") << "not PE32";
    EXPECT_EQ(HeaderField(dump().stdoutBytes, "Subsystem"), "00000003") << "not the console subsystem";
    const std::uint32_t dynamicBase = 0x0040U;
    const std::uint32_t nxCompat = 0x0100U;
    const std::uint32_t noSeh = 0x0400U;
    const std::uint32_t terminalServerAware = 0x8000U;
    const std::string characteristics = HeaderField(dump().stdoutBytes, "DllCharacteristics");
    const auto flags = static_cast<std::uint32_t>(std::stoul(characteristics, nullptr, 16));
    EXPECT_EQ(flags & dynamicBase, dynamicBase) << "no ASLR";
    EXPECT_EQ(flags & nxCompat, nxCompat) << "no DEP";
    EXPECT_EQ(flags & noSeh, noSeh) << "structured exception handlers are not refused";
    EXPECT_EQ(flags & terminalServerAware, terminalServerAware) << "terminal servers would redirect for it";
    // Without its relocations Windows cannot move the exe, and DYNAMIC_BASE gives no ASLR.
    EXPECT_GT(DataDirectorySize(dump().stdoutBytes, "Base Relocation Directory"), 0UL) << dump().stdoutBytes;
    ASSERT_EQ(imports().unreadable, std::vector<std::string>{}) << dump().stdoutBytes;
    std::vector<std::string> dlls;
    for (const auto& entry : imports().namesByDll) {
        dlls.push_back(entry.first);
    }
    EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST_P(WindowsExecutable, LoadsOnWindowsXpSp3)
{
    const std::pair<unsigned long, unsigned long> windowsXp{5, 1};
    EXPECT_LE(HeaderVersion(dump().stdoutBytes, "OSystemVersion"), windowsXp);
    EXPECT_LE(HeaderVersion(dump().stdoutBytes, "SubsystemVersion"), windowsXp);
    ASSERT_EQ(imports().unreadable, std::vector<std::string>{}) << dump().stdoutBytes;
    EXPECT_EQ(ImportsBeyondWindowsXp(imports().namesByDll), std::vector<std::string>{});
}

TEST_P(WindowsExecutable, CarriesItsVersionForExplorer)
{
    const ChildResult exif = RunChild({"exiftool", "-S", "-FileVersionNumber", "-ProductVersionNumber", "-FileVersion",
                                       "-ProductVersion", "-ProductName", "-OriginalFileName", "-FileDescription",
                                       "-CompanyName", "-LegalCopyright", exe()});
    ASSERT_EQ(exif.ending, "exit 0");
    EXPECT_EQ(exif.stdoutBytes, "FileVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "ProductVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "FileVersion: " SIGPROBE_VERSION "\n"
                                "ProductVersion: " SIGPROBE_VERSION "\n"
                                "ProductName: sigprobe\n"
                                "OriginalFileName: sigprobe.exe\n"
                                "FileDescription: " + GetParam().names.summary + "\n"
                                "CompanyName: The sigprobe developers\n"
                                "LegalCopyright: Copyright (c) 2026 The sigprobe developers\n");
}

// The application manifest as it sits in the exe's resources: plain UTF-8 text.
std::string EmbeddedManifest(const std::string& exe)
{
    const std::string bytes = FileText(exe);
    const std::size_t begin = bytes.find("<?xml");
    const std::string end = "</assembly>";
    const std::size_t last = bytes.find(end, begin);
    if (begin == std::string::npos || last == std::string::npos) {
        return "";
    }
    return bytes.substr(begin, last + end.size() - begin);
}

TEST_P(WindowsExecutable, AsksToRunAsTheInvokerInAFormWindowsXpReads)
{
    const std::string manifest = EmbeddedManifest(exe());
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

INSTANTIATE_TEST_SUITE_P(WindowsTargets, WindowsExecutable, testing::ValuesIn(TargetsWhere(IsWindows)),
                         CaseNames());

} // namespace
