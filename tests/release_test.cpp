// What people install: the install tree, the man page and the Debian package.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "child_process.h"
#include "targets.h"

namespace {

// A fresh folder under the build tree, removed again when the test ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = Built("linux-x64", "scratch-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~ScratchFolder() { RunChild({"rm", "-rf", path_}); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct InstallCase {
    std::string preset;
    std::string archiveFolder;
    std::string archiveSuffix;
    std::vector<std::string> files;
};

void PrintTo(const InstallCase& installCase, std::ostream* out)
{
    *out << installCase.preset;
}

const std::vector<InstallCase> InstallCases = {
    {"linux-x64", "sigprobe-" SIGPROBE_VERSION "-linux-x86_64", ".tar.gz",
     {"bin/sigprobe", "share/man/man1/sigprobe.1", "share/doc/sigprobe/README.md", "share/doc/sigprobe/LICENSE"}},
    {"linux-x86", "sigprobe-" SIGPROBE_VERSION "-linux-i386", ".tar.gz",
     {"bin/sigprobe", "share/man/man1/sigprobe.1", "share/doc/sigprobe/README.md", "share/doc/sigprobe/LICENSE"}},
    {"linux-x64-static", "sigprobe-" SIGPROBE_VERSION "-linux-x86_64-static", ".tar.gz",
     {"bin/sigprobe", "share/man/man1/sigprobe.1", "share/doc/sigprobe/README.md", "share/doc/sigprobe/LICENSE"}},
    {"windows-x86", "sigprobe-" SIGPROBE_VERSION "-windows-x86", ".zip",
     {"bin/sigprobe.exe", "share/doc/sigprobe/README.md", "share/doc/sigprobe/LICENSE"}},
};

std::string SortedLines(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class InstallTree : public testing::TestWithParam<InstallCase> {};

TEST_P(InstallTree, HoldsExactlyTheProgramAndItsDocuments)
{
    const InstallCase& installCase = GetParam();
    const ScratchFolder prefix;
    const ChildResult install = RunChild({"cmake", "--install", Built(installCase.preset, ""), "--prefix", prefix.path()});
    ASSERT_EQ(install.ending, "exit 0");
    const ChildResult listing
        = RunChild({"sh", "-c", "cd \"$0\" && find . -type f | sed 's|^\\./||' | LC_ALL=C sort", prefix.path()});
    ASSERT_EQ(listing.ending, "exit 0");
    EXPECT_EQ(listing.stdoutBytes, SortedLines(installCase.files));
}

TEST_P(InstallTree, IsWhatThePackageArchiveHolds)
{
    const InstallCase& installCase = GetParam();
    const std::string archive = Built(installCase.preset, installCase.archiveFolder + installCase.archiveSuffix);
    ASSERT_TRUE(Exists(archive)) << archive << " was not made: run cpack in that build folder";
    const ChildResult listing = RunChild(
        {"sh", "-c", "cmake -E tar tf \"$0\" | grep -v '/$' | LC_ALL=C sort", archive});
    ASSERT_EQ(listing.ending, "exit 0");
    std::vector<std::string> expected;
    for (const std::string& file : installCase.files) {
        expected.push_back(installCase.archiveFolder + "/" + file);
    }
    EXPECT_EQ(listing.stdoutBytes, SortedLines(expected));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstallTree);
INSTANTIATE_TEST_SUITE_P(AllTargets, InstallTree, testing::ValuesIn(OfEnabledPresets(InstallCases)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

TEST(ManPage, FormatsWithoutAnyWarning)
{
    const std::string page = Built("linux-x64", "sigprobe.1");
    ASSERT_TRUE(Exists(page));
    const ChildResult groff = RunChild({"sh", "-c", "groff -man -ww -z \"$0\" 2>&1", page});
    EXPECT_EQ(groff.stdoutBytes, "");
    EXPECT_EQ(groff.ending, "exit 0");
    const ChildResult title = RunChild({"head", "-n", "1", page});
    EXPECT_EQ(title.stdoutBytes, ".TH SIGPROBE 1 \"2026-12-13\" \"sigprobe " SIGPROBE_VERSION "\" \"User Commands\"\n");
}

struct DebianPackage {
    std::string preset;
    std::string file;
    std::string architecture;
    std::string depends;
};

void PrintTo(const DebianPackage& package, std::ostream* out)
{
    *out << package.preset;
}

const std::vector<DebianPackage> DebianPackages = {
    {"linux-x64", "sigprobe_" SIGPROBE_VERSION "_amd64.deb", "amd64", "libc6 (>= 2.34)"},
    {"linux-x86", "sigprobe_" SIGPROBE_VERSION "_i386.deb", "i386", "libc6 (>= 2.34)"},
    {"linux-x64-static", "sigprobe_" SIGPROBE_VERSION "_amd64-static.deb", "amd64", ""},
};

std::string ControlField(const std::string& deb, const std::string& field)
{
    return RunChild({"dpkg-deb", "--field", deb, field}).stdoutBytes;
}

class DebianPackageContents : public testing::TestWithParam<DebianPackage> {};

TEST_P(DebianPackageContents, DescribesItselfAndRunsOnceUnpacked)
{
    const DebianPackage& package = GetParam();
    const std::string deb = Built(package.preset, package.file);
    ASSERT_TRUE(Exists(deb)) << deb << " was not made: run cpack in that build folder";

    EXPECT_EQ(ControlField(deb, "Package"), "sigprobe\n");
    EXPECT_EQ(ControlField(deb, "Version"), SIGPROBE_VERSION "\n");
    EXPECT_EQ(ControlField(deb, "Architecture"), package.architecture + "\n");
    EXPECT_EQ(ControlField(deb, "Maintainer"), "The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(ControlField(deb, "Depends"), package.depends + "\n");

    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"dpkg-deb", "-x", deb, unpacked.path()}).ending, "exit 0");
    Target unpackedTarget = TargetOf(package.preset);
    unpackedTarget.program = unpacked.path() + "/usr/bin/sigprobe";
    const ChildResult run = RunChild(OnProcessor(unpackedTarget, ProcessorProperties(15, 104, 1)));
    EXPECT_EQ(run.stdoutBytes, ExpectedReport("60F81", unpackedTarget.lineEnd));
    EXPECT_EQ(run.ending, "exit 1");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DebianPackageContents);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, DebianPackageContents, testing::ValuesIn(OfEnabledPresets(DebianPackages)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

} // namespace
