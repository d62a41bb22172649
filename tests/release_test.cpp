// What people install: the install tree, the man page and the release files in dist/, read
// back with the tools that distributions and users have.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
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


// The files of a target's install tree, relative to the prefix: on Linux the program, its man
// page and its documents under the package's name; on Windows the program and its papers.
std::vector<std::string> InstallFiles(const Target& target)
{
    if (!IsLinux(target)) {
        return {"LICENSE.txt", "README.txt", "sigprobe.exe"};
    }
    std::vector<std::string> files = {"bin/sigprobe", "share/man/man1/sigprobe.1.gz"};
    for (const char* document : {"README.md", "changelog.gz", "copyright"}) {
        files.push_back("share/doc/" + target.names.package + "/" + document);
    }
    if (target.isStatic) {
        files.push_back("share/lintian/overrides/" + target.names.package);
    }
    return files;
}

// What a dynamic build's package depends on, and what a static one stands in for.
std::string Depends(const Target& target)
{
    return target.isStatic ? "" : "libc6 (>= 2.34)";
}

std::string StandsInFor(const Target& target)
{
    return target.isStatic ? "sigprobe" : "";
}

std::vector<Target> TargetsWhere(bool (*wanted)(const Target&))
{
    std::vector<Target> chosen;
    for (const Target& target : AllTargets()) {
        if (wanted(target)) {
            chosen.push_back(target);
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


// The program unpacked from a package runs and reports the expected processor.
void ExpectUnpackedProgramRuns(const Target& target, const std::string& program)
{
    const ChildResult run = RunChild(OnProcessor(target, program, ProcessorProperties(15, 104, 1)));
    EXPECT_EQ(run.stdoutBytes, ExpectedReport("60F81", LineEnd(target)));
    EXPECT_EQ(run.ending, "exit 1");
}

class InstallTree : public testing::TestWithParam<Target> {};

TEST_P(InstallTree, HoldsExactlyTheProgramAndItsDocuments)
{
    const Target& target = GetParam();
    const ScratchFolder prefix;
    const ChildResult install = RunChild({"cmake", "--install", Built(target.preset, ""), "--prefix", prefix.path()});
    ASSERT_EQ(install.ending, "exit 0");
    EXPECT_EQ(Shell("cd \"$0\"; find . -type f | sed 's|^\\./||' | LC_ALL=C sort", prefix.path()),
              SortedLines(InstallFiles(target)));
}

TEST_P(InstallTree, IsWhatTheReleaseArchiveHolds)
{
    const Target& target = GetParam();
    const std::string archive = Released(target.names.archive);
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    EXPECT_EQ(Shell("cmake -E tar tf \"$0\" | grep -v '/$' | LC_ALL=C sort", archive),
              SortedLines(InstallFiles(target), target.names.archive_folder + "/"));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstallTree);
INSTANTIATE_TEST_SUITE_P(AllTargets, InstallTree, testing::ValuesIn(AllTargets()),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

// Each line feed of the text that no carriage return comes before, by its byte offset.
std::vector<std::size_t> BareLineFeeds(const std::string& text)
{
    std::vector<std::size_t> bare;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
            bare.push_back(at);
        }
    }
    return bare;
}

TEST(WindowsTextCheck, FindsEveryBareLineFeed)
{
    EXPECT_EQ(BareLineFeeds("a\r\nb\r\n"), std::vector<std::size_t>{});
    EXPECT_EQ(BareLineFeeds("\na\r\nb\nc\r\r\n\n"), (std::vector<std::size_t>{0, 5, 10}));
}

class WindowsZip : public testing::TestWithParam<Target> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsZip);

TEST_P(WindowsZip, HoldsTheExeAndTextsThatOpenInNotepad)
{
    const Target& target = GetParam();
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"sh", "-c", "cd \"$1\" && cmake -E tar xf \"$0\"", Released(target.names.archive),
                        unpacked.path()})
                  .ending,
              "exit 0");
    const std::string folder = unpacked.path() + "/" + target.names.archive_folder + "/";
    EXPECT_EQ(FileText(folder + "sigprobe.exe").substr(0, 2), "MZ");
    // Each text is its source with Windows line ends, named so that Explorer opens it.
    for (const auto& [text, source] : std::vector<std::pair<std::string, std::string>>{
             {"README.txt", "README.md"}, {"LICENSE.txt", "LICENSE"}}) {
        const std::string bytes = FileText(folder + text);
        EXPECT_EQ(BareLineFeeds(bytes), std::vector<std::size_t>{}) << text;
        EXPECT_EQ(bytes, WithLineEnd(FileText(SIGPROBE_SOURCE_DIR "/" + source), "\r\n")) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, WindowsZip, testing::ValuesIn(TargetsWhere(RunsUnderWine)),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

TEST(ManPage, FormatsWithoutAnyWarning)
{
    const std::optional<Target> linuxBuild = FirstTarget(IsLinux);
    ASSERT_TRUE(linuxBuild.has_value()) << "no Linux build is checked here";
    const std::string page = Built(linuxBuild->preset, "sigprobe.1");
    ASSERT_EQ(BuildProblem(page, "doc/sigprobe.1.in"), "");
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

class DebianPackage : public testing::TestWithParam<Target> {};

TEST_P(DebianPackage, DescribesItselfAndHoldsTheInstallTree)
{
    const Target& target = GetParam();
    const std::string deb = Released(target.names.deb);
    ASSERT_EQ(ReleaseProblem(target.names.deb), "");

    EXPECT_EQ(ControlField(deb, "Package"), target.names.package + "\n");
    EXPECT_EQ(ControlField(deb, "Source"), "sigprobe\n");
    EXPECT_EQ(ControlField(deb, "Version"), SIGPROBE_VERSION "\n");
    EXPECT_EQ(ControlField(deb, "Architecture"), target.names.deb_arch + "\n");
    EXPECT_EQ(ControlField(deb, "Maintainer"), "The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(ControlField(deb, "Depends"), Depends(target) + "\n");
    for (const char* field : {"Provides", "Conflicts", "Replaces"}) {
        EXPECT_EQ(ControlField(deb, field), StandsInFor(target) + "\n") << field;
    }
    EXPECT_EQ(Shell("dpkg-deb --fsys-tarfile \"$0\" | tar -tf - | grep -v '/$' | LC_ALL=C sort", deb),
              SortedLines(InstallFiles(target), "./usr/"));
    EXPECT_EQ(Shell("dpkg-deb --fsys-tarfile \"$0\" | tar -xOf - ./usr/share/doc/" + target.names.package
                        + "/changelog.gz | gzip -dc",
                    deb),
              FileText(SIGPROBE_SOURCE_DIR "/doc/changelog"));
}

TEST_P(DebianPackage, RunsOnceUnpacked)
{
    const Target& target = GetParam();
    const std::string deb = Released(target.names.deb);
    ASSERT_EQ(ReleaseProblem(target.names.deb), "");
    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"dpkg-deb", "-x", deb, unpacked.path()}).ending, "exit 0");
    ExpectUnpackedProgramRuns(target, unpacked.path() + "/usr/bin/sigprobe");
}

TEST_P(DebianPackage, PassesLintian)
{
    const std::string deb = Released(GetParam().names.deb);
    ASSERT_EQ(ReleaseProblem(GetParam().names.deb), "");
    // Errors, warnings and the informational tags too.
    const ChildResult lintian = RunChild({"lintian", "--info", "--fail-on", "error,warning,info", deb});
    EXPECT_EQ(lintian.stdoutBytes, "");
    EXPECT_EQ(lintian.ending, "exit 0");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DebianPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, DebianPackage,
                         testing::ValuesIn(TargetsWhere([](const Target& t) { return !t.names.deb.empty(); })),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

std::string RpmQuery(const std::string& rpm, const std::string& format)
{
    return RunChild({"rpm", "-qp", "--queryformat", format, rpm}).stdoutBytes;
}

class RpmPackage : public testing::TestWithParam<Target> {};

TEST_P(RpmPackage, DescribesItselfAndHoldsTheInstallTree)
{
    const Target& target = GetParam();
    const std::string rpm = Released(target.names.rpm);
    ASSERT_EQ(ReleaseProblem(target.names.rpm), "");

    EXPECT_EQ(RpmQuery(rpm, "%{NAME}|%{VERSION}|%{RELEASE}|%{ARCH}|%{LICENSE}|%{URL}|%{PACKAGER}\n"),
              "sigprobe|" SIGPROBE_VERSION "|1|" + target.names.rpm_arch
                  + "|MIT|https://example.invalid/sigprobe|The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(RpmQuery(rpm, "%{SUMMARY}\n"),
              "Reports the x86 extended processor signature and whether it is 0x00060F81\n");
    // Regular files only: the folders the package owns are listed too, with modes starting in d.
    EXPECT_EQ(Shell("rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\\n]' \"$0\" | sed -n 's|^-[^ ]* ||p' "
                    "| LC_ALL=C sort",
                    rpm),
              SortedLines(InstallFiles(target), "/usr/"));
    EXPECT_EQ(Shell("rpm -qp --changelog \"$0\" | head -n 1", rpm),
              "* Sun Dec 13 2026 The sigprobe developers <sigprobe@example.invalid> - " SIGPROBE_VERSION "-1\n");
}

TEST_P(RpmPackage, RunsOnceUnpacked)
{
    const Target& target = GetParam();
    const std::string rpm = Released(target.names.rpm);
    ASSERT_EQ(ReleaseProblem(target.names.rpm), "");
    const ScratchFolder unpacked;
    ASSERT_EQ(RunChild({"sh", "-c", "cd \"$1\" && rpm2cpio \"$0\" | cpio --quiet -idm", rpm, unpacked.path()}).ending,
              "exit 0");
    ExpectUnpackedProgramRuns(target, unpacked.path() + "/usr/bin/sigprobe");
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
    const std::string rpm = Released(GetParam().names.rpm);
    ASSERT_EQ(ReleaseProblem(GetParam().names.rpm), "");
    const ChildResult rpmlint = RunChild({"rpmlint", "-c", SIGPROBE_SOURCE_DIR "/tools/rpmlint.toml", rpm});
    EXPECT_EQ(RpmlintErrors(rpmlint.stdoutBytes), "0") << rpmlint.stdoutBytes;
    EXPECT_EQ(rpmlint.ending, "exit 0") << rpmlint.stdoutBytes;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RpmPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, RpmPackage,
                         testing::ValuesIn(TargetsWhere([](const Target& t) { return !t.names.rpm.empty(); })),
                         [](const auto& info) { return TestNameOf(info.param.preset); });

} // namespace
