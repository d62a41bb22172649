// What people install: the install tree, the man page and the release files in dist/, read
// back with the tools that distributions and users have.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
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

// A Linux install tree: the program, its man page, and its documents under the package's name.
std::vector<std::string> LinuxInstallTree(const std::string& package, std::vector<std::string> more = {})
{
    for (const char* document : {"README.md", "changelog.gz", "copyright"}) {
        more.push_back("share/doc/" + package + "/" + document);
    }
    more.emplace_back("bin/sigprobe");
    more.emplace_back("share/man/man1/sigprobe.1.gz");
    return more;
}

const std::vector<std::string> StaticExtras = {"share/lintian/overrides/sigprobe-static"};

// One line per preset: what it installs and what it releases.
struct ReleaseCase {
    std::string preset;
    // Files of the install tree, relative to the prefix.
    std::vector<std::string> files;
    // The archive in dist/ and the one folder it holds.
    std::string archive;
    std::string archiveFolder;
    // The Debian package, empty where there is none, and its control fields.
    std::string deb;
    std::string debPackage;
    std::string debArchitecture;
    std::string depends;
    std::string standsInFor;
    // The rpm package, empty where there is none, and its architecture.
    std::string rpm;
    std::string rpmArchitecture;
};

void PrintTo(const ReleaseCase& releaseCase, std::ostream* out)
{
    *out << releaseCase.preset;
}

const std::vector<ReleaseCase> ReleaseCases = {
    {"linux-x64", LinuxInstallTree("sigprobe"), "sigprobe-" SIGPROBE_VERSION "-linux-x86_64.tar.gz",
     "sigprobe-" SIGPROBE_VERSION "-linux-x86_64", "sigprobe_" SIGPROBE_VERSION "_amd64.deb", "sigprobe", "amd64",
     "libc6 (>= 2.34)", "", "sigprobe-" SIGPROBE_VERSION "-1.x86_64.rpm", "x86_64"},
    {"linux-x86", LinuxInstallTree("sigprobe"), "sigprobe-" SIGPROBE_VERSION "-linux-i386.tar.gz",
     "sigprobe-" SIGPROBE_VERSION "-linux-i386", "sigprobe_" SIGPROBE_VERSION "_i386.deb", "sigprobe", "i386",
     "libc6 (>= 2.34)", "", "sigprobe-" SIGPROBE_VERSION "-1.i686.rpm", "i686"},
    {"linux-x64-static", LinuxInstallTree("sigprobe-static", StaticExtras), "sigprobe-" SIGPROBE_VERSION "-linux-x86_64-static.tar.gz",
     "sigprobe-" SIGPROBE_VERSION "-linux-x86_64-static", "sigprobe-static_" SIGPROBE_VERSION "_amd64.deb",
     "sigprobe-static", "amd64", "", "sigprobe", "", ""},
    {"linux-x86-static", LinuxInstallTree("sigprobe-static", StaticExtras), "sigprobe-" SIGPROBE_VERSION "-linux-i386-static.tar.gz",
     "sigprobe-" SIGPROBE_VERSION "-linux-i386-static", "sigprobe-static_" SIGPROBE_VERSION "_i386.deb",
     "sigprobe-static", "i386", "", "sigprobe", "", ""},
    {"windows-x86", {"LICENSE", "README.md", "sigprobe.exe"}, "sigprobe-" SIGPROBE_VERSION "-windows-x86.zip",
     "sigprobe-" SIGPROBE_VERSION "-windows-x86", "", "", "", "", "", "", ""},
};

std::vector<ReleaseCase> EnabledWhere(bool (*wanted)(const ReleaseCase&))
{
    std::vector<ReleaseCase> chosen;
    for (const ReleaseCase& releaseCase : OfEnabledPresets(ReleaseCases)) {
        if (wanted(releaseCase)) {
            chosen.push_back(releaseCase);
        }
    }
    return chosen;
}

std::string SortedLines(std::vector<std::string> lines, const std::string& prefix = "")
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += prefix + line + "\n";
    }
    return text;
}

std::string Shell(const std::string& script, const std::string& argument)
{
    const ChildResult result = RunChild({"sh", "-c", "set -e; " + script, argument});
    return result.ending == "exit 0" ? result.stdoutBytes : "failed: " + result.ending;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program unpacked from a package runs and reports the expected processor.
void ExpectUnpackedProgramRuns(const std::string& preset, const std::string& program)
{
    Target unpacked = TargetOf(preset);
    unpacked.program = program;
    const ChildResult run = RunChild(OnProcessor(unpacked, ProcessorProperties(15, 104, 1)));
    EXPECT_EQ(run.stdoutBytes, ExpectedReport("60F81", unpacked.lineEnd));
    EXPECT_EQ(run.ending, "exit 1");
}

class InstallTree : public testing::TestWithParam<ReleaseCase> {};

TEST_P(InstallTree, HoldsExactlyTheProgramAndItsDocuments)
{
    const ReleaseCase& releaseCase = GetParam();
    const ScratchFolder prefix;
    const ChildResult install = RunChild({"cmake", "--install", Built(releaseCase.preset, ""), "--prefix", prefix.path()});
    ASSERT_EQ(install.ending, "exit 0");
    EXPECT_EQ(Shell("cd \"$0\"; find . -type f | sed 's|^\\./||' | LC_ALL=C sort", prefix.path()),
              SortedLines(releaseCase.files));
}

TEST_P(InstallTree, IsWhatTheReleaseArchiveHolds)
{
    const ReleaseCase& releaseCase = GetParam();
    const std::string archive = Released(releaseCase.archive);
    ASSERT_TRUE(Exists(archive)) << archive << " was not released: run tools/release.sh";
    EXPECT_EQ(Shell("cmake -E tar tf \"$0\" | grep -v '/$' | LC_ALL=C sort", archive),
              SortedLines(releaseCase.files, releaseCase.archiveFolder + "/"));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstallTree);
INSTANTIATE_TEST_SUITE_P(AllTargets, InstallTree, testing::ValuesIn(OfEnabledPresets(ReleaseCases)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

TEST(ManPage, FormatsWithoutAnyWarning)
{
    const std::string page = Built("linux-x64", "sigprobe.1");
    ASSERT_TRUE(Exists(page));
    const ChildResult groff = RunChild({"sh", "-c", "groff -man -ww -z \"$0\" 2>&1", page});
    EXPECT_EQ(groff.stdoutBytes, "");
    EXPECT_EQ(groff.ending, "exit 0");
    const ChildResult title = RunChild({"head", "-n", "1", page});
    EXPECT_TRUE(std::regex_match(title.stdoutBytes,
                                 std::regex("\\.TH SIGPROBE 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"sigprobe " SIGPROBE_VERSION
                                            "\" \"User Commands\"\n")))
        << title.stdoutBytes;
}

std::string ControlField(const std::string& deb, const std::string& field)
{
    return RunChild({"dpkg-deb", "--field", deb, field}).stdoutBytes;
}

class DebianPackage : public testing::TestWithParam<ReleaseCase> {};

TEST_P(DebianPackage, DescribesItselfAndHoldsTheInstallTree)
{
    const ReleaseCase& releaseCase = GetParam();
    const std::string deb = Released(releaseCase.deb);
    ASSERT_TRUE(Exists(deb)) << deb << " was not released: run tools/release.sh";

    EXPECT_EQ(ControlField(deb, "Package"), releaseCase.debPackage + "\n");
    EXPECT_EQ(ControlField(deb, "Source"), "sigprobe\n");
    EXPECT_EQ(ControlField(deb, "Version"), SIGPROBE_VERSION "\n");
    EXPECT_EQ(ControlField(deb, "Architecture"), releaseCase.debArchitecture + "\n");
    EXPECT_EQ(ControlField(deb, "Maintainer"), "The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(ControlField(deb, "Depends"), releaseCase.depends + "\n");
    for (const char* field : {"Provides", "Conflicts", "Replaces"}) {
        EXPECT_EQ(ControlField(deb, field), releaseCase.standsInFor + "\n") << field;
    }
    EXPECT_EQ(Shell("dpkg-deb --fsys-tarfile \"$0\" | tar -tf - | grep -v '/$' | LC_ALL=C sort", deb),
              SortedLines(releaseCase.files, "./usr/"));
    EXPECT_EQ(Shell("dpkg-deb --fsys-tarfile \"$0\" | tar -xOf - ./usr/share/doc/" + releaseCase.debPackage
                        + "/changelog.gz | gzip -dc",
                    deb),
              FileText(SIGPROBE_SOURCE_DIR "/doc/changelog"));
}

TEST_P(DebianPackage, RunsOnceUnpacked)
{
    const ReleaseCase& releaseCase = GetParam();
    const std::string deb = Released(releaseCase.deb);
    ASSERT_TRUE(Exists(deb)) << deb << " was not released: run tools/release.sh";
    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"dpkg-deb", "-x", deb, unpacked.path()}).ending, "exit 0");
    ExpectUnpackedProgramRuns(releaseCase.preset, unpacked.path() + "/usr/bin/sigprobe");
}

TEST_P(DebianPackage, PassesLintian)
{
    const std::string deb = Released(GetParam().deb);
    ASSERT_TRUE(Exists(deb)) << deb << " was not released: run tools/release.sh";
    // Errors, warnings and the informational tags too.
    const ChildResult lintian = RunChild({"lintian", "--info", "--fail-on", "error,warning,info", deb});
    EXPECT_EQ(lintian.stdoutBytes, "");
    EXPECT_EQ(lintian.ending, "exit 0");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DebianPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, DebianPackage,
                         testing::ValuesIn(EnabledWhere([](const ReleaseCase& c) { return !c.deb.empty(); })),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

std::string RpmQuery(const std::string& rpm, const std::string& format)
{
    return RunChild({"rpm", "-qp", "--queryformat", format, rpm}).stdoutBytes;
}

class RpmPackage : public testing::TestWithParam<ReleaseCase> {};

TEST_P(RpmPackage, DescribesItselfAndHoldsTheInstallTree)
{
    const ReleaseCase& releaseCase = GetParam();
    const std::string rpm = Released(releaseCase.rpm);
    ASSERT_TRUE(Exists(rpm)) << rpm << " was not released: run tools/release.sh";

    EXPECT_EQ(RpmQuery(rpm, "%{NAME}|%{VERSION}|%{RELEASE}|%{ARCH}|%{LICENSE}|%{URL}|%{PACKAGER}\n"),
              "sigprobe|" SIGPROBE_VERSION "|1|" + releaseCase.rpmArchitecture
                  + "|MIT|https://example.invalid/sigprobe|The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(RpmQuery(rpm, "%{SUMMARY}\n"),
              "Reports the x86 extended processor signature and whether it is 0x00060F81\n");
    // Regular files only: the folders the package owns are listed too, with modes starting in d.
    EXPECT_EQ(Shell("rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\\n]' \"$0\" | sed -n 's|^-[^ ]* ||p' "
                    "| LC_ALL=C sort",
                    rpm),
              SortedLines(releaseCase.files, "/usr/"));
    EXPECT_EQ(Shell("rpm -qp --changelog \"$0\" | head -n 1", rpm),
              "* Sun Dec 13 2026 The sigprobe developers <sigprobe@example.invalid> - " SIGPROBE_VERSION "-1\n");
}

TEST_P(RpmPackage, RunsOnceUnpacked)
{
    const ReleaseCase& releaseCase = GetParam();
    const std::string rpm = Released(releaseCase.rpm);
    ASSERT_TRUE(Exists(rpm)) << rpm << " was not released: run tools/release.sh";
    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"sh", "-c", "cd \"$1\" && rpm2cpio \"$0\" | cpio --quiet -idm", rpm, unpacked.path()}).ending,
              "exit 0");
    ExpectUnpackedProgramRuns(releaseCase.preset, unpacked.path() + "/usr/bin/sigprobe");
}

// The error count of rpmlint's closing line, or "unreadable: OUTPUT" where there is none.
std::string RpmlintErrors(const std::string& output)
{
    std::smatch summary;
    if (!std::regex_search(output, summary, std::regex("\n 1 packages and 0 specfiles checked; ([0-9]+) errors, "))) {
        return "unreadable: " + output;
    }
    return summary[1].str();
}

TEST(RpmlintLayout, ReadsTheErrorCountOfEitherRelease)
{
    // rpmlint 2.4 (Debian 12) and 2.7 (Debian 13), which counts filtered messages too.
    EXPECT_EQ(RpmlintErrors("sigprobe.x86_64: W: invalid-license MIT\n"
                            " 1 packages and 0 specfiles checked; 0 errors, 2 warnings, 0 badness; has taken 0.1 s \n"),
              "0");
    EXPECT_EQ(RpmlintErrors("\nsigprobe.x86_64: E: no-binary\n"
                            " 1 packages and 0 specfiles checked; 1 errors, 1 warnings, 1 filtered, 0 badness; has "
                            "taken 0.1 s \n"),
              "1");
    EXPECT_EQ(RpmlintErrors("Checked 1 package: no errors\n"), "unreadable: Checked 1 package: no errors\n");
}

TEST_P(RpmPackage, PassesRpmlintWithoutErrors)
{
    const std::string rpm = Released(GetParam().rpm);
    ASSERT_TRUE(Exists(rpm)) << rpm << " was not released: run tools/release.sh";
    const ChildResult rpmlint = RunChild({"rpmlint", "-c", SIGPROBE_SOURCE_DIR "/tools/rpmlint.toml", rpm});
    EXPECT_EQ(RpmlintErrors(rpmlint.stdoutBytes), "0") << rpmlint.stdoutBytes;
    EXPECT_EQ(rpmlint.ending, "exit 0") << rpmlint.stdoutBytes;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RpmPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, RpmPackage,
                         testing::ValuesIn(EnabledWhere([](const ReleaseCase& c) { return !c.rpm.empty(); })),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

} // namespace
