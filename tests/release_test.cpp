// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// What people install: the install tree, the man page and the release files in dist/, read
// back with the tools that distributions and users have.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "expected_report.h"
#include "launcher.h"
#include "readme_blocks.h"
#include "targets.h"

namespace {

// The lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    return Split(text, '\n');
}

// Everything in a folder but its folders, relative to it, in C order.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!std::filesystem::is_directory(entry.symlink_status())) {
            files.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The notice and licence texts of what the program embeds, as the build made them, relative to
// their folder; none where it embeds nothing.
std::vector<std::string> NoticeFiles(const Target& target)
{
    return FilesUnder(Built(target.preset, "embedded/notice"));
}

// Where the program lies in the install tree, relative to the prefix.
std::string InstalledProgram(const Target& target)
{
    return IsLinux(target) ? "bin/sigprobe" : "sigprobe.exe";
}

// The files of a target's install tree, relative to the prefix: on Linux the program, its man
// page and its documents under the package's name; on Windows the program and its papers.
std::vector<std::string> InstallFiles(const Target& target)
{
    if (!IsLinux(target)) {
        // Texts that Windows opens, the notice among them.
        std::vector<std::string> files = {"LICENSE.txt", "README.txt", "sigprobe-pause.cmd", InstalledProgram(target)};
        for (const std::string& notice : NoticeFiles(target)) {
            files.push_back(notice + ".txt");
        }
        return files;
    }
    std::vector<std::string> files = {InstalledProgram(target), "share/man/man1/sigprobe.1.gz"};
    for (const char* document : {"README.md", "changelog.gz", "copyright"}) {
        files.push_back("share/doc/" + target.names.package + "/" + document);
    }
    if (target.isStatic) {
        files.push_back("share/lintian/overrides/" + target.names.package);
    }
    return files;
}

// What a dynamic build's package depends on: the C library from the oldest version its
// program runs with; and what a static one stands in for.
std::string Depends(const Target& target)
{
    return target.isStatic ? "" : "libc6 (>= " + target.glibcFloor + ")";
}

std::string StandsInFor(const Target& target)
{
    return target.isStatic ? "sigprobe" : "";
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

// The members of an archive that are not folders, in C order, as cmake -E tar lists them.
std::vector<std::string> ArchiveMembers(const std::string& archive)
{
    const ChildResult listing = RunChild({"cmake", "-E", "tar", "tf", archive});
    if (listing.ending != "exit 0") {
        return {"cannot list " + archive + ": " + listing.ending};
    }
    std::vector<std::string> members;
    for (const std::string& line : Lines(listing.stdoutBytes)) {
        if (!line.empty() && line.back() != '/') {
            members.push_back(line);
        }
    }
    std::sort(members.begin(), members.end());
    return members;
}

// The release file of a target by its name, with its kind.
ReleaseFile FileNamed(const Target& target, const std::string& name)
{
    for (const ReleaseFile& file : target.names.files) {
        if (file.name == name) {
            return file;
        }
    }
    throw std::runtime_error(target.preset + " releases no file " + name);
}

// How a release file of its kind is unpacked into an empty folder: what people install, as
// the tools they have unpack it.
std::vector<std::string> UnpackCommand(const ReleaseFile& file, const std::string& folder)
{
    const std::string path = Released(file.name);
    if (file.kind == "deb") {
        return {"dpkg-deb", "-x", path, folder};
    }
    if (file.kind == "rpm") {
        return {"bash", SIGPROBE_SOURCE_DIR "/tests/unpack_rpm.sh", path, folder};
    }
    if (file.kind == "tar.gz" || file.kind == "zip") {
        return {"env", "-C", folder, "cmake", "-E", "tar", "xf", path};
    }
    throw std::runtime_error("no way to unpack a file of kind " + file.kind + ": " + file.name);
}

// The release file unpacked into the scratch folder: where the install tree's prefix lies in
// it, with a slash at the end. Packages install under /usr, an archive holds one folder.
std::string Unpacked(const Target& target, const ReleaseFile& file, const ScratchFolder& scratch)
{
    const ChildResult unpack = RunChild(UnpackCommand(file, scratch.path()));
    if (unpack.ending != "exit 0") {
        throw std::runtime_error("cannot unpack " + file.name + ": " + unpack.ending);
    }
    const bool package = file.kind == "deb" || file.kind == "rpm";
    return scratch.path() + "/" + (package ? "usr" : target.names.archive_folder) + "/";
}

class InstallTree : public testing::TestWithParam<Target> {};

TEST_P(InstallTree, HoldsExactlyTheProgramAndItsDocuments)
{
    const Target& target = GetParam();
    const ScratchFolder prefix;
    const ChildResult install = RunChild({"cmake", "--install", Built(target.preset, ""), "--prefix", prefix.path()});
    ASSERT_EQ(install.ending, "exit 0");
    EXPECT_EQ(SortedLines(FilesUnder(prefix.path())), SortedLines(InstallFiles(target)));
}

TEST_P(InstallTree, IsWhatTheReleaseArchiveHolds)
{
    const Target& target = GetParam();
    const std::string archive = Released(target.names.archive);
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    // A Linux archive also carries the notice and licence texts of what its program embeds:
    // its users may have no /usr/share/common-licenses.
    std::vector<std::string> files = InstallFiles(target);
    if (IsLinux(target)) {
        for (const std::string& notice : NoticeFiles(target)) {
            files.push_back("share/doc/" + target.names.package + "/" + notice);
        }
    }
    EXPECT_EQ(SortedLines(ArchiveMembers(archive)), SortedLines(files, target.names.archive_folder + "/"));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstallTree);
INSTANTIATE_TEST_SUITE_P(AllTargets, InstallTree, testing::ValuesIn(AllTargets()),
                         CaseNames());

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

// The archive's one folder, unpacked into the scratch folder, with a slash at the end.
std::string UnpackedArchive(const Target& target, const ScratchFolder& scratch)
{
    return Unpacked(target, FileNamed(target, target.names.archive), scratch);
}

class WindowsZip : public testing::TestWithParam<Target> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsZip);

TEST_P(WindowsZip, HoldsTheExeAndTextsThatOpenInNotepad)
{
    const Target& target = GetParam();
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    const ScratchFolder unpacked;
    const std::string folder = UnpackedArchive(target, unpacked);
    EXPECT_EQ(FileText(folder + InstalledProgram(target)).substr(0, 2), "MZ");
    // Every other file has CR LF line ends, and every text a .txt name, for Notepad.
    for (const std::string& file : FilesUnder(folder)) {
        if (file == InstalledProgram(target)) {
            continue;
        }
        if (file != "sigprobe-pause.cmd") {
            EXPECT_EQ(file.substr(file.size() < 4 ? 0 : file.size() - 4), ".txt") << file;
        }
        EXPECT_EQ(BareLineFeeds(FileText(folder + file)), std::vector<std::size_t>{}) << file;
    }
    // The licence and the double-click script are the project's own.
    for (const auto& [file, source] : std::vector<std::pair<std::string, std::string>>{
             {"LICENSE.txt", "LICENSE"}, {"sigprobe-pause.cmd", "src/sigprobe-pause.cmd"}}) {
        EXPECT_EQ(FileText(folder + file), WithLineEnd(FileText(SIGPROBE_SOURCE_DIR "/" + source), "\r\n")) << file;
    }
}

// Lines longer than the width, or with a byte outside printable ASCII, by line number from 1.
std::vector<std::size_t> LinesNotFitting(const std::string& text, std::size_t width)
{
    std::vector<std::size_t> lines;
    std::stringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
        if (line.size() > width || !printable) {
            lines.push_back(number);
        }
    }
    return lines;
}

TEST(WindowsTextCheck, FindsLinesThatDoNotFit)
{
    EXPECT_EQ(LinesNotFitting("abc\r\nabcd\r\n\r\nab\tc\r\n", 3), (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(LinesNotFitting("abc\r\n", 3), std::vector<std::size_t>{});
}

// The README a Windows user opens: 78 columns of plain ASCII, and the README's cmd.exe and
// PowerShell scripts as they are there, indented.
TEST_P(WindowsZip, HoldsAReadmeForWindowsUsers)
{
    const Target& target = GetParam();
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    const ScratchFolder unpacked;
    const std::string readme = FileText(UnpackedArchive(target, unpacked) + "README.txt");
    ASSERT_NE(readme, "");
    EXPECT_EQ(LinesNotFitting(readme, 78), std::vector<std::size_t>{});
    EXPECT_EQ(BareLineFeeds(readme), std::vector<std::size_t>{});
    for (const char* language : {"bat", "powershell"}) {
        const std::string script = ReadmeBlock("Use in scripts", language);
        ASSERT_NE(script, "") << language;
        std::string indented;
        std::stringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            indented += line.empty() ? "\r\n" : "    " + line + "\r\n";
        }
        EXPECT_NE(readme.find("\r\n\r\n" + indented + "\r\n"), std::string::npos) << language << ":\n" << readme;
    }
    EXPECT_NE(readme.find("This is version " SIGPROBE_VERSION ":"), std::string::npos);
    EXPECT_EQ(readme.find('@'), std::string::npos) << "a placeholder is left";
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, WindowsZip, testing::ValuesIn(TargetsWhere(RunsUnderWine)),
                         CaseNames());

// The man page as the first Linux build made it, or "" with the reason.
std::string ManPagePath()
{
    const std::optional<Target> linuxBuild = FirstTarget(IsLinux);
    return linuxBuild ? Built(linuxBuild->preset, "sigprobe.1") : "";
}

// The page's frame. Its scripts come from README.md, but the build rewrites the page only when
// they change, so a page older than the README may well be current: comparing the scripts
// shows whether it is.
constexpr const char* ManPageSources = "doc/sigprobe.1.in";

TEST(ManPage, FormatsWithoutAnyWarning)
{
    const std::string page = ManPagePath();
    ASSERT_NE(page, "") << "no Linux build is checked here";
    ASSERT_EQ(BuildProblem(page, ManPageSources), "");
    const ChildResult groff = RunChild({"groff", "-man", "-ww", "-z", page}, StdoutSink::Captured, StderrSink::WithStdout);
    EXPECT_EQ(groff.stdoutBytes, "");
    EXPECT_EQ(groff.ending, "exit 0");
    const ChildResult title = RunChild({"head", "-n", "1", page});
    EXPECT_TRUE(std::regex_match(title.stdoutBytes,
                                 std::regex("\\.TH SIGPROBE 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"sigprobe " SIGPROBE_VERSION
                                            "\" \"User Commands\"\n")))
        << title.stdoutBytes;
}

// A section of the page as man shows it: the lines after the heading, up to the next line
// that starts in the first column; none where there is no such heading.
std::vector<std::string> ManSection(const std::string& rendered, const std::string& heading)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : Lines(rendered)) {
        if (!line.empty() && line[0] != ' ') {
            inside = line == heading;
        } else if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

// The examples of a section: runs of lines indented deeper than its text (by .RS), without
// that indentation, each line ending in a line feed.
std::vector<std::string> ManBlocks(const std::vector<std::string>& section)
{
    const std::string indent(14, ' ');
    std::vector<std::string> blocks;
    std::string block;
    std::string blankLines;
    for (const std::string& line : section) {
        if (line.rfind(indent, 0) == 0) {
            block += blankLines + line.substr(indent.size()) + "\n";
            blankLines.clear();
        } else if (line.empty() && !block.empty()) {
            blankLines += "\n";
        } else if (!line.empty()) {
            if (!block.empty()) {
                blocks.push_back(block);
            }
            block.clear();
            blankLines.clear();
        }
    }
    if (!block.empty()) {
        blocks.push_back(block);
    }
    return blocks;
}

TEST(ManPageReaders, FindSectionsAndExamples)
{
    const std::string rendered = "NAME\n       a\n\nEXAMPLES\n       Text:\n\n              x=1\n\n              y\n\n"
                                 "       More:\n\n              z\n\nNOTES\n       n\n";
    EXPECT_EQ(ManSection(rendered, "NAME"), (std::vector<std::string>{"       a", ""}));
    EXPECT_EQ(ManBlocks(ManSection(rendered, "EXAMPLES")), (std::vector<std::string>{"x=1\n\ny\n", "z\n"}));
    EXPECT_EQ(ManSection(rendered, "SEE ALSO"), std::vector<std::string>{});
}

// The README's words and scripts on statuses, scripts and versions, as the man page shows them.
TEST(ManPage, SaysWhatTheReadmeSays)
{
    const std::string page = ManPagePath();
    ASSERT_NE(page, "") << "no Linux build is checked here";
    ASSERT_EQ(BuildProblem(page, ManPageSources), "");
    // Debian's groff shows \- as the ASCII hyphen-minus that scripts need.
    const ChildResult groff = RunChild({"groff", "-man", "-Tutf8", "-P-cbou", page});
    ASSERT_EQ(groff.ending, "exit 0");
    const std::string& rendered = groff.stdoutBytes;

    // The scripts, byte for byte as the README has them.
    EXPECT_EQ(ManBlocks(ManSection(rendered, "EXAMPLES")),
              (std::vector<std::string>{ReadmeBlock("Use in scripts", "sh"), ReadmeBlock("Use in scripts", "yaml"),
                                        ReadmeBlock("What it prints", "sh")}));

    // The statuses: the README's table rows, the page's tagged paragraphs.
    std::vector<std::string> readmeStatuses;
    const std::string readme = FileText(SIGPROBE_SOURCE_DIR "/README.md");
    const std::size_t table = readme.find("\n## Exit status\n\n| status | meaning |\n|---|---|\n");
    ASSERT_NE(table, std::string::npos) << "README.md has no status table under \"## Exit status\"";
    std::stringstream rows(readme.substr(readme.find("|---|---|\n", table) + 10));
    for (std::string row; std::getline(rows, row) && row.rfind("| ", 0) == 0;) {
        readmeStatuses.push_back(row.substr(2, row.find(" |", 2) - 2));
    }
    std::vector<std::string> pageStatuses;
    const std::vector<std::string> source = Lines(FileText(page));
    std::string sectionHeading;
    for (std::size_t at = 0; at + 1 < source.size(); ++at) {
        sectionHeading = source[at].rfind(".SH ", 0) == 0 ? source[at].substr(4) : sectionHeading;
        if (sectionHeading == "EXIT STATUS" && source[at] == ".TP") {
            const std::string& tag = source[at + 1];
            pageStatuses.push_back(tag.rfind(".B ", 0) == 0 ? tag.substr(3) : tag);
        }
    }
    for (std::string& status : pageStatuses) {
        status[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(status[0])));
    }
    EXPECT_EQ(readmeStatuses, (std::vector<std::string>{"1", "0", "anything else"}));
    EXPECT_EQ(pageStatuses, readmeStatuses);

    // The commands that show the version.
    std::string versionText;
    for (const std::string& line : ManSection(rendered, "VERSION")) {
        versionText += line + " ";
    }
    versionText = std::regex_replace(versionText, std::regex(" +"), " ");
    for (const char* command : {"dpkg -s sigprobe", "rpm -q sigprobe"}) {
        EXPECT_NE(readme.find(std::string("`") + command + "`"), std::string::npos) << command;
        EXPECT_NE(versionText.find(command), std::string::npos) << command << " in: " << versionText;
    }
}

// The README's check of what was downloaded, run where some release files and SHA256SUMS are:
// every file there passes, a changed one fails, and with none there nothing passes.
struct ChecksumCase : NamedCase<ChecksumCase> {
    bool copyFiles;
    bool changeOne;
    std::string ending;
};

class ReadmeDownloadCheck : public testing::TestWithParam<ChecksumCase> {};

TEST_P(ReadmeDownloadCheck, PassesExactlyTheFilesAsReleased)
{
    const ChecksumCase& checkCase = GetParam();
    const std::string check = ReadmeBlock("Install, remove and verify", "sh");
    ASSERT_NE(check, "") << "README.md has no sh block under \"## Install, remove and verify\"";
    const std::optional<Target> host = FirstTarget([](const Target& target) { return target.host; });
    if (!host) {
        GTEST_SKIP() << "the host's build is not among the targets this driver checks";
    }
    const std::vector<std::string> files = {host->names.archive, host->names.deb};
    // The README names the checksums file; the release must ship it under that name.
    ASSERT_EQ(ReleaseProblem("SHA256SUMS"), "");
    const ScratchFolder downloads;
    std::filesystem::copy_file(Released("SHA256SUMS"), downloads.path() + "/SHA256SUMS");
    std::string expected;
    // SHA256SUMS lists the files in C order, and the check follows it.
    for (const std::string& file : std::set<std::string>(files.begin(), files.end())) {
        if (checkCase.copyFiles) {
            ASSERT_EQ(ReleaseProblem(file), "");
            std::filesystem::copy_file(Released(file), downloads.path() + "/" + file);
            const bool changed = checkCase.changeOne && file == host->names.archive;
            if (changed) {
                std::ofstream(downloads.path() + "/" + file, std::ios::binary | std::ios::app) << "x";
            }
            expected += file + (changed ? ": FAILED\n" : ": OK\n");
        }
    }
    // The script as a file of its own, run in the folder of the downloads.
    const ScratchFolder scriptFolder;
    const std::string script = scriptFolder.path() + "/check.sh";
    std::ofstream(script) << check;
    const ChildResult result = RunChild({"env", "-C", downloads.path(), "sh", script});
    EXPECT_EQ(result.stdoutBytes, expected);
    EXPECT_EQ(result.ending, checkCase.ending);
}

INSTANTIATE_TEST_SUITE_P(Downloads, ReadmeDownloadCheck,
                         testing::Values(ChecksumCase{"as_released", true, false, "exit 0"},
                                         ChecksumCase{"one_changed", true, true, "exit 1"},
                                         ChecksumCase{"none_there", false, false, "exit 1"}),
                         CaseNames());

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
    const ScratchFolder unpacked;
    const std::string prefix = Unpacked(target, FileNamed(target, target.names.deb), unpacked);
    EXPECT_EQ(SortedLines(FilesUnder(unpacked.path())), SortedLines(InstallFiles(target), "usr/"));
    const ChildResult changelog
        = RunChild({"gzip", "-dc", prefix + "share/doc/" + target.names.package + "/changelog.gz"});
    EXPECT_EQ(changelog.stdoutBytes, FileText(SIGPROBE_SOURCE_DIR "/doc/changelog"));
    EXPECT_EQ(changelog.ending, "exit 0");
}

TEST_P(DebianPackage, PassesLintian)
{
    const std::string deb = Released(GetParam().names.deb);
    ASSERT_EQ(ReleaseProblem(GetParam().names.deb), "");
    // Errors, warnings, and the informational and pedantic tags too.
    const ChildResult lintian
        = RunChild({"lintian", "--info", "--pedantic", "--fail-on", "error,warning,info,pedantic", deb});
    EXPECT_EQ(lintian.stdoutBytes, "");
    EXPECT_EQ(lintian.ending, "exit 0");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DebianPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, DebianPackage,
                         testing::ValuesIn(TargetsWhere([](const Target& t) { return !t.names.deb.empty(); })),
                         CaseNames());

std::string RpmQuery(const std::string& rpm, const std::string& format)
{
    return RunChild({"rpm", "-qp", "--queryformat", format, rpm}).stdoutBytes;
}

// The regular files of rpm's "[%{FILEMODES:perms} %{FILENAMES}\n]" listing; one entry
// "unreadable: LINE" for a line of another form.
std::vector<std::string> RpmRegularFiles(const std::string& listing)
{
    std::vector<std::string> files;
    const std::regex entry("([-dlcbps])[-rwxsStT]{9} (/.*)");
    for (const std::string& line : Lines(listing)) {
        std::smatch fields;
        if (!std::regex_match(line, fields, entry)) {
            return {"unreadable: " + line};
        }
        if (fields[1] == "-") {
            files.push_back(fields[2].str());
        }
    }
    return files;
}

TEST(RpmFileListReader, KeepsRegularFilesAndFailsOnOtherLines)
{
    EXPECT_EQ(RpmRegularFiles("drwxr-xr-x /usr/share/doc/sigprobe\n-rwxr-xr-x /usr/bin/sigprobe\n"
                              "lrwxrwxrwx /usr/bin/link\n-rw-r--r-- /usr/share/doc/sigprobe/README.md\n"),
              (std::vector<std::string>{"/usr/bin/sigprobe", "/usr/share/doc/sigprobe/README.md"}));
    EXPECT_EQ(RpmRegularFiles("(none)\n"), std::vector<std::string>{"unreadable: (none)"});
    EXPECT_EQ(RpmRegularFiles("-rwxr-xr-x usr/bin/sigprobe\n"),
              std::vector<std::string>{"unreadable: -rwxr-xr-x usr/bin/sigprobe"});
}

// doc/changelog as rpm's %changelog with the packaging's revision, by the build's own
// converter run alone, or "failed: HOW".
std::string RpmChangelog(const std::string& release, const ScratchFolder& scratch)
{
    const std::string out = scratch.path() + "/rpm-changelog";
    const ChildResult converted
        = RunChild({"cmake", "-DCHANGELOG=" SIGPROBE_SOURCE_DIR "/doc/changelog", "-DRELEASE=" + release, "-DOUT=" + out,
                    "-P", SIGPROBE_SOURCE_DIR "/cmake/RpmChangelog.cmake"});
    return converted.ending == "exit 0" ? FileText(out) : "failed: " + converted.ending;
}

class RpmPackage : public testing::TestWithParam<Target> {};

TEST_P(RpmPackage, DescribesItselfAndHoldsTheInstallTree)
{
    const Target& target = GetParam();
    const std::string rpm = Released(target.names.rpm);
    ASSERT_EQ(ReleaseProblem(target.names.rpm), "");

    // The packaging's own revision of the version.
    const std::string release = "1";
    EXPECT_EQ(RpmQuery(rpm, "%{NAME}|%{VERSION}|%{RELEASE}|%{ARCH}|%{LICENSE}|%{URL}|%{PACKAGER}\n"),
              "sigprobe|" SIGPROBE_VERSION "|" + release + "|" + target.names.rpm_arch
                  + "|MIT|https://example.invalid/sigprobe|The sigprobe developers <sigprobe@example.invalid>\n");
    EXPECT_EQ(RpmQuery(rpm, "%{SUMMARY}\n"),
              "Reports the x86 extended processor signature and whether it is 0x00060F81\n");
    // Regular files only: the folders the package owns are listed too, with modes starting in d.
    EXPECT_EQ(SortedLines(RpmRegularFiles(RpmQuery(rpm, "[%{FILEMODES:perms} %{FILENAMES}\n]"))),
              SortedLines(InstallFiles(target), "/usr/"));
    // The history is doc/changelog's, as the build's converter writes it for rpm; rpm shows
    // each entry with a blank line after it.
    const ScratchFolder converted;
    const ChildResult changelog = RunChild({"rpm", "-qp", "--changelog", rpm});
    EXPECT_EQ(changelog.stdoutBytes, RpmChangelog(release, converted) + "\n");
    EXPECT_EQ(changelog.ending, "exit 0");
}

// ---------------------------------------------------------------------------------------
// Each file a target releases, unpacked as people unpack it: its program is there as the
// install tree has it, executable, and runs.

struct TargetFile : NamedCase<TargetFile> {
    Target target;
    ReleaseFile file;
};

// Every release file of every target; a zip only where this driver runs Windows programs.
std::vector<TargetFile> TargetFiles()
{
    std::vector<TargetFile> files;
    for (const Target& target : AllTargets()) {
        for (const ReleaseFile& file : target.names.files) {
            if (!RunsUnderWine(target) || SIGPROBE_RUNS_WINE) {
                std::string kind = file.kind;
                std::replace(kind.begin(), kind.end(), '.', '_');
                files.push_back({{CaseName(target) + "_" + kind}, target, file});
            }
        }
    }
    return files;
}

// A file's permissions as ls shows them, e.g. "rw-r--r--".
std::string Mode(const std::string& path)
{
    const std::filesystem::perms perms = std::filesystem::status(path).permissions();
    std::string mode;
    for (const auto& [bit, letter] : std::vector<std::pair<std::filesystem::perms, char>>{
             {std::filesystem::perms::owner_read, 'r'}, {std::filesystem::perms::owner_write, 'w'},
             {std::filesystem::perms::owner_exec, 'x'}, {std::filesystem::perms::group_read, 'r'},
             {std::filesystem::perms::group_write, 'w'}, {std::filesystem::perms::group_exec, 'x'},
             {std::filesystem::perms::others_read, 'r'}, {std::filesystem::perms::others_write, 'w'},
             {std::filesystem::perms::others_exec, 'x'}}) {
        mode += (perms & bit) == std::filesystem::perms::none ? '-' : letter;
    }
    return mode;
}

class UnpackedProgram : public testing::TestWithParam<TargetFile> {};

TEST_P(UnpackedProgram, RunsOnce)
{
    const Target& target = GetParam().target;
    const ReleaseFile& file = GetParam().file;
    ASSERT_EQ(ReleaseProblem(file.name), "");
    ASSERT_EQ(RuntimeProblem(target), "");
    const ScratchFolder unpacked;
    const std::string program = Unpacked(target, file, unpacked) + InstalledProgram(target);
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(program))) << program;
    if (IsLinux(target)) {
        // Everybody runs it, nobody but its owner changes it.
        EXPECT_EQ(Mode(program), "rwxr-xr-x");
    }
    const ChildResult run = RunChild(OnProcessor(target, program, ProcessorProperties(ExpectedProcessor)));
    EXPECT_EQ(run.stdoutBytes, ExpectedReport("60F81", LineEnd(target)));
    EXPECT_EQ(run.ending, "exit 1");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UnpackedProgram);
INSTANTIATE_TEST_SUITE_P(ReleaseFiles, UnpackedProgram, testing::ValuesIn(TargetFiles()), CaseNames());

// ---------------------------------------------------------------------------------------
// The release's signatures, checked with the public key of the key that made them, as a user
// who has that key checks them.

// The public key of the key the release was signed with, as the release command leaves it.
std::string SigningKey()
{
    return SIGPROBE_SOURCE_DIR "/build/release/signing-key.asc";
}

// "" when the release in dist/ is signed and no older than its sources; else why not.
std::string SigningProblem()
{
    if (!Exists(SigningKey())) {
        return "the release in dist/ is unsigned: release with SIGPROBE_SIGNING_KEY set, as the test command does";
    }
    return ReleaseProblem(ReleaseOwnFile("signature"));
}

// A GnuPG home, an rpm database and a home folder whose rpm macros name that database, all of
// a test's own, removed with whatever GnuPG started for them when the test ends.
class Keyring {
public:
    Keyring()
    {
        std::filesystem::create_directory(gnupgHome());
        std::filesystem::permissions(gnupgHome(), std::filesystem::perms::owner_all);
        std::filesystem::create_directory(home());
        std::ofstream(home() + "/.rpmmacros") << "%_dbpath " << folder_.path() << "/rpmdb\n";
    }
    ~Keyring() { RunChild({"env", "GNUPGHOME=" + gnupgHome(), "gpgconf", "--kill", "all"}); }
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;

    std::string gnupgHome() const { return folder_.path() + "/gnupg"; }
    std::string home() const { return folder_.path() + "/home"; }

    std::vector<std::string> Gpg(const std::vector<std::string>& arguments) const
    {
        return Concat({"env", "GNUPGHOME=" + gnupgHome(), "gpg", "--batch"}, arguments);
    }

    // rpm, and any tool that runs it, with this database.
    std::vector<std::string> WithRpmDatabase(const std::vector<std::string>& command) const
    {
        return Concat({"env", "HOME=" + home()}, command);
    }

private:
    ScratchFolder folder_;
};

// The fingerprint of the one key in an armoured key file, or "unreadable: OUTPUT".
std::string Fingerprint(const std::string& keyFile)
{
    const Keyring keyring;
    const ChildResult shown = RunChild(keyring.Gpg({"--with-colons", "--import-options", "show-only", "--import", keyFile}));
    std::smatch fingerprint;
    if (shown.ending != "exit 0"
        || !std::regex_search(shown.stdoutBytes, fingerprint, std::regex("(^|\n)fpr:::::::::([0-9A-F]{40}):\n"))) {
        return "unreadable: " + shown.stdoutBytes;
    }
    return fingerprint[2].str();
}

// What gpg --status-fd says of a signature: the verdict with the key's long id, and for a good
// one the signing key's fingerprint, e.g. "GOODSIG 6F746264BF0A746B VALIDSIG 7BD8...746B";
// "unreadable: OUTPUT" where it says none of that.
std::string SignatureVerdict(const std::string& status)
{
    std::string verdict;
    const std::regex line("(^|\n)\\[GNUPG:\\] (GOODSIG|BADSIG|ERRSIG|EXPSIG|EXPKEYSIG|REVKEYSIG|VALIDSIG) ([0-9A-F]+)");
    for (auto it = std::sregex_iterator(status.begin(), status.end(), line); it != std::sregex_iterator(); ++it) {
        verdict += (verdict.empty() ? "" : " ") + (*it)[2].str() + " " + (*it)[3].str();
    }
    return verdict.empty() ? "unreadable: " + status : verdict;
}

TEST(SignatureVerdictReader, ReadsGoodAndBadSignaturesAndFailsOnAnythingElse)
{
    EXPECT_EQ(SignatureVerdict("[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 6F746264BF0A746B sigprobe test\n"
                               "[GNUPG:] VALIDSIG 7BD8BAA11BB27C41A1B97F936F746264BF0A746B 2026-12-14 1797\n"
                               "[GNUPG:] TRUST_UNDEFINED 0 pgp\n"),
              "GOODSIG 6F746264BF0A746B VALIDSIG 7BD8BAA11BB27C41A1B97F936F746264BF0A746B");
    EXPECT_EQ(SignatureVerdict("[GNUPG:] NEWSIG\n[GNUPG:] BADSIG 6F746264BF0A746B sigprobe test\n"),
              "BADSIG 6F746264BF0A746B");
    EXPECT_EQ(SignatureVerdict("gpg: no valid OpenPGP data found.\n"), "unreadable: gpg: no valid OpenPGP data found.\n");
}

TEST(SignedRelease, SumsVerifyWithTheReleaseKeyAndFailWhenAByteChanges)
{
    ASSERT_EQ(SigningProblem(), "");
    const std::string signature = Released(ReleaseOwnFile("signature"));
    EXPECT_EQ(FileText(signature).substr(0, 30), "-----BEGIN PGP SIGNATURE-----\n");
    const std::string fingerprint = Fingerprint(SigningKey());
    const std::string longId = fingerprint.substr(fingerprint.size() - 16);
    const Keyring keyring;
    ASSERT_EQ(RunChild(keyring.Gpg({"--quiet", "--import", SigningKey()})).ending, "exit 0");

    const std::string sums = FileText(Released(ReleaseOwnFile("sums")));
    ASSERT_FALSE(sums.empty());
    std::string flipped = sums;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    struct Case {
        const char* name;
        std::string text;
        std::string verdict;
        std::string ending;
    };
    for (const Case& c : std::vector<Case>{
             {"as released", sums, "GOODSIG " + longId + " VALIDSIG " + fingerprint, "exit 0"},
             {"one bit of one byte changed", flipped, "BADSIG " + longId, "exit 1"},
             {"the last line feed dropped", sums.substr(0, sums.size() - 1), "BADSIG " + longId, "exit 1"},
             {"a line added", sums + sums.substr(0, sums.find('\n') + 1), "BADSIG " + longId, "exit 1"},
         }) {
        const std::string copy = keyring.home() + "/SHA256SUMS";
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.text;
        const ChildResult verify = RunChild(keyring.Gpg({"--status-fd", "1", "--verify", signature, copy}));
        EXPECT_EQ(SignatureVerdict(verify.stdoutBytes), c.verdict) << c.name;
        EXPECT_EQ(verify.ending, c.ending) << c.name;
    }
}

TEST_P(RpmPackage, IsSignedWithTheReleaseKey)
{
    const std::string rpm = Released(GetParam().names.rpm);
    ASSERT_EQ(ReleaseProblem(GetParam().names.rpm), "");
    ASSERT_EQ(SigningProblem(), "");
    const Keyring keyring;
    // Without the key rpm cannot vouch for the signature; with it, it does.
    const ChildResult unknown = RunChild(keyring.WithRpmDatabase({"rpm", "-K", rpm}));
    EXPECT_EQ(unknown.stdoutBytes, rpm + ": digests SIGNATURES NOT OK\n");
    EXPECT_EQ(unknown.ending, "exit 1");
    ASSERT_EQ(RunChild(keyring.WithRpmDatabase({"rpm", "--import", SigningKey()})).ending, "exit 0");
    const ChildResult known = RunChild(keyring.WithRpmDatabase({"rpm", "-K", rpm}));
    EXPECT_EQ(known.stdoutBytes, rpm + ": digests signatures OK\n");
    EXPECT_EQ(known.ending, "exit 0");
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
    ASSERT_EQ(SigningProblem(), "");
    // rpmlint checks the signature with rpm's database: one that holds the release key.
    const Keyring keyring;
    ASSERT_EQ(RunChild(keyring.WithRpmDatabase({"rpm", "--import", SigningKey()})).ending, "exit 0");
    const ChildResult rpmlint
        = RunChild(keyring.WithRpmDatabase({"rpmlint", "-c", SIGPROBE_SOURCE_DIR "/tools/rpmlint.toml", rpm}));
    EXPECT_EQ(RpmlintErrors(rpmlint.stdoutBytes), "0") << rpmlint.stdoutBytes;
    EXPECT_EQ(rpmlint.ending, "exit 0") << rpmlint.stdoutBytes;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RpmPackage);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, RpmPackage,
                         testing::ValuesIn(TargetsWhere([](const Target& t) { return !t.names.rpm.empty(); })),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// What the programs embed of other people's code, read here from the link map of the release
// build, and what the release files say of it.

// The libraries of one Debian source package that a program took members from.
struct EmbeddedSource {
    std::string source;
    std::string version;
    std::string libraries; // their file names, sorted, separated by spaces
};

bool operator==(const EmbeddedSource& left, const EmbeddedSource& right)
{
    return left.source == right.source && left.version == right.version && left.libraries == right.libraries;
}

void PrintTo(const EmbeddedSource& embedded, std::ostream* out)
{
    *out << embedded.source << " " << embedded.version << " (" << embedded.libraries << ")";
}

// "SOURCE VERSION": the Debian source package of the installed package that owns the file;
// "unowned PATH" where dpkg knows no such package.
std::string SourcePackageOf(const std::string& path)
{
    // dpkg-query -S: "PACKAGE[:ARCH][, PACKAGE...]: PATH", a line for each path that matches.
    const ChildResult owners = RunChild({"dpkg-query", "-S", path});
    const std::size_t end = owners.stdoutBytes.find(": ");
    if (owners.ending != "exit 0" || end == std::string::npos) {
        return "unowned " + path;
    }
    const std::string owner = owners.stdoutBytes.substr(0, end);
    const ChildResult facts = RunChild({"dpkg-query", "-W", "-f", "${source:Package} ${source:Version}", owner});
    return facts.ending == "exit 0" ? facts.stdoutBytes : "unowned " + path;
}

// From the linker map: every archive the link took a member from, the Debian package that owns
// it and that package's source, sorted by source. An unreadable map gives one entry named
// "unreadable map".
std::vector<EmbeddedSource> EmbeddedByLinkMap(const std::string& map)
{
    const std::string text = FileText(map);
    if (text.find("\nLinker script and memory map\n") == std::string::npos) {
        return {{"unreadable map", map, ""}};
    }
    std::map<std::string, std::pair<std::string, std::set<std::string>>> bySource;
    const std::regex member("(^|\n)(/[^ (\n]+\\.a)\\(");
    std::set<std::string> archives;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), member); it != std::sregex_iterator(); ++it) {
        archives.insert((*it)[2].str());
    }
    for (const std::string& archive : archives) {
        const std::string facts = SourcePackageOf(std::filesystem::canonical(archive).string());
        const std::size_t space = facts.find(' ');
        auto& [version, libraries] = bySource[facts.substr(0, space)];
        version = facts.substr(space + 1);
        libraries.insert(archive.substr(archive.rfind('/') + 1));
    }
    std::vector<EmbeddedSource> embedded;
    for (const auto& [source, found] : bySource) {
        std::string libraries;
        for (const std::string& library : found.second) {
            libraries += (libraries.empty() ? "" : " ") + library;
        }
        embedded.push_back({source, found.first, libraries});
    }
    return embedded;
}

std::vector<EmbeddedSource> EmbeddedByRelease(const Target& target)
{
    return EmbeddedByLinkMap(ReleaseTree(target.preset, "sigprobe.map"));
}

// The libraries a notice names, one line each:
//   TITLE VERSIONS (LIBRARIES), licence SPDX: Debian source package SOURCE, version VERSION.
std::vector<EmbeddedSource> EmbeddedByNotice(const std::string& notice)
{
    std::vector<EmbeddedSource> embedded;
    const std::regex line("\n[^\n(]+ \\(([^)\n]+)\\), licence [^\n]+: Debian source package ([^ ,\n]+), version ([^ \n]+)\\.(?=\n)");
    for (auto it = std::sregex_iterator(notice.begin(), notice.end(), line); it != std::sregex_iterator(); ++it) {
        embedded.push_back({(*it)[2].str(), (*it)[3].str(), (*it)[1].str()});
    }
    std::sort(embedded.begin(), embedded.end(),
              [](const EmbeddedSource& left, const EmbeddedSource& right) { return left.source < right.source; });
    return embedded;
}

TEST(EmbeddedReaders, ReadTheLinkMapAndTheNotice)
{
    const ScratchFolder folder;
    const std::string map = folder.path() + "/program.map";
    std::ofstream(map) << "Archive member included to satisfy reference by file (symbol)\n\n"
                          "/usr/lib/x86_64-linux-gnu/libc.a(printf.o)\n"
                          "                              main.o (printf)\n"
                          "CMakeFiles/sigprobe.dir/objects.a(main.cpp.o)\n\n"
                          "Linker script and memory map\n\n"
                          " .text          0x0000000000001000       0x10 /usr/lib/x86_64-linux-gnu/libc.a(exit.o)\n";
    const std::string glibc = RunChild({"dpkg-query", "-W", "-f", "${source:Version}", "libc6-dev"}).stdoutBytes;
    EXPECT_EQ(EmbeddedByLinkMap(map), (std::vector<EmbeddedSource>{{"glibc", glibc, "libc.a"}}));
    EXPECT_EQ(EmbeddedByLinkMap(folder.path() + "/missing.map"),
              (std::vector<EmbeddedSource>{{"unreadable map", folder.path() + "/missing.map", ""}}));

    EXPECT_EQ(EmbeddedByNotice("This program contains code of the following libraries.\n\n"
                               "mingw-w64 runtime 10.0.0-3 (libmingw32.a libmsvcrt.a), licence ZPL-2.1: Debian source "
                               "package mingw-w64, version 10.0.0-3.\n"
                               "GCC runtime library 12.2.0-14 (libgcc.a), licence GPL-3.0-or-later WITH GCC-exception-3.1: "
                               "Debian source package gcc-12, version 12.2.0-14.\n"),
              (std::vector<EmbeddedSource>{{"gcc-12", "12.2.0-14", "libgcc.a"},
                                           {"mingw-w64", "10.0.0-3", "libmingw32.a libmsvcrt.a"}}));
}

class EmbeddedLibraries : public testing::TestWithParam<Target> {};

TEST_P(EmbeddedLibraries, AreNamedInTheArchiveExactlyAsTheLinkMapShows)
{
    const Target& target = GetParam();
    ASSERT_EQ(ReleaseProblem(target.names.archive), "");
    const std::vector<EmbeddedSource> expected = EmbeddedByRelease(target);
    const ScratchFolder unpacked;
    const std::string folder = UnpackedArchive(target, unpacked);
    const std::string notice = IsLinux(target) ? folder + "share/doc/" + target.names.package + "/NOTICE"
                                               : folder + "NOTICE.txt";
    if (expected.empty()) {
        EXPECT_FALSE(Exists(notice)) << "a notice for a program that embeds nothing";
        return;
    }
    // Windows reads the notice with CR LF line ends.
    std::string text = FileText(notice);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(EmbeddedByNotice(text), expected) << text;
    // Each library's own copyright file is there in full beside it.
    for (const EmbeddedSource& embedded : expected) {
        const std::string copyright = IsLinux(target) ? folder + "share/doc/" + target.names.package + "/licences/"
                                                            + embedded.source + ".copyright"
                                                      : folder + "licences/" + embedded.source + ".copyright.txt";
        EXPECT_TRUE(Exists(copyright)) << copyright;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EmbeddedLibraries);
INSTANTIATE_TEST_SUITE_P(AllTargets, EmbeddedLibraries, testing::ValuesIn(AllTargets()),
                         CaseNames());

// The control file's Built-Using value that a program embedding these must carry.
std::string BuiltUsing(const std::vector<EmbeddedSource>& embedded)
{
    std::string field;
    for (const EmbeddedSource& source : embedded) {
        field += (field.empty() ? "" : ", ") + source.source + " (= " + source.version + ")";
    }
    return field;
}

TEST_P(DebianPackage, DeclaresWhatItsProgramEmbeds)
{
    const Target& target = GetParam();
    const std::string deb = Released(target.names.deb);
    ASSERT_EQ(ReleaseProblem(target.names.deb), "");
    const std::vector<EmbeddedSource> expected = EmbeddedByRelease(target);
    EXPECT_EQ(ControlField(deb, "Built-Using"), BuiltUsing(expected) + "\n");

    // The copyright file: the project's own stanza, then one for each embedded source's libraries.
    const ScratchFolder unpacked;
    const std::string copyright = FileText(Unpacked(target, FileNamed(target, target.names.deb), unpacked)
                                           + "share/doc/" + target.names.package + "/copyright");
    std::vector<std::string> filesLines;
    std::stringstream lines(copyright);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Files: ", 0) == 0) {
            filesLines.push_back(line);
        }
    }
    std::vector<std::string> expectedLines = {"Files: *"};
    for (const EmbeddedSource& source : expected) {
        expectedLines.push_back("Files: " + source.libraries);
    }
    EXPECT_EQ(filesLines, expectedLines) << copyright;
}

// ---------------------------------------------------------------------------------------
// The release's bill of materials.

std::string SbomName()
{
    return ReleaseOwnFile("sbom");
}

// A file's SHA-256 in hex as sha256sum gives it, or "unreadable: OUTPUT".
std::string Sha256(const std::string& path)
{
    const ChildResult sum = RunChild({"sha256sum", path});
    std::smatch digest;
    if (sum.ending != "exit 0" || !std::regex_match(sum.stdoutBytes, digest, std::regex("([0-9a-f]{64})  .*\n"))) {
        return "unreadable: " + sum.stdoutBytes;
    }
    return digest[1].str();
}

// What is wrong with an SPDX document of a release in the folder DIST: not JSON, not SPDX 2.3,
// a release file it names that is not there or has other bytes, a file of the folder it does
// not name. Empty when nothing is.
std::vector<std::string> SbomProblems(const std::string& sbom, const std::string& dist)
{
    const ChildResult parsed = RunChild({"jq", "-r",
                                         "if .spdxVersion != \"SPDX-2.3\" then error(\"not SPDX 2.3\") else "
                                         ".packages[] | select(.packageFileName) | "
                                         "[.packageFileName, (.checksums[] | select(.algorithm == \"SHA256\") | "
                                         ".checksumValue)] | @tsv end",
                                         sbom});
    if (parsed.ending != "exit 0") {
        return {"not a readable SPDX 2.3 JSON document"};
    }
    std::vector<std::string> problems;
    std::set<std::string> named;
    std::stringstream rows(parsed.stdoutBytes);
    for (std::string row; std::getline(rows, row);) {
        const std::string file = row.substr(0, row.find('\t'));
        const std::string checksum = row.substr(row.find('\t') + 1);
        named.insert(file);
        if (!Exists(dist + "/" + file)) {
            problems.push_back(file + ": named in the document, but not released");
            continue;
        }
        const std::string actual = Sha256(dist + "/" + file);
        if (actual != checksum) {
            problems.push_back(file + ": the document says " + checksum + ", the file is " + actual);
        }
    }
    std::set<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(dist)) {
        there.insert(entry.path().filename().string());
    }
    for (const std::string& file : there) {
        if (file != ReleaseOwnFile("sums") && file != ReleaseOwnFile("signature") && file != SbomName() && named.count(file) == 0) {
            problems.push_back(file + ": not in the document");
        }
    }
    return problems;
}

TEST(SbomCheck, FailsOnBrokenJsonAndOnFilesItCannotFind)
{
    const ScratchFolder dist;
    std::ofstream(dist.path() + "/a.deb") << "package";
    std::ofstream(dist.path() + "/broken.json") << "{\"spdxVersion\": \"SPDX-2.3\", \"packages\": [";
    EXPECT_EQ(SbomProblems(dist.path() + "/broken.json", dist.path()),
              std::vector<std::string>{"not a readable SPDX 2.3 JSON document"});

    const std::string sum = Sha256(dist.path() + "/a.deb");
    ASSERT_EQ(sum, "bc4a71180870f7945155fbb02f4b0a2e3faa2a62d6d31b7039013055ed19869a");
    const std::string good = "{\"spdxVersion\": \"SPDX-2.3\", \"packages\": [{\"packageFileName\": \"a.deb\", "
                             "\"checksums\": [{\"algorithm\": \"SHA256\", \"checksumValue\": \""
                             + sum + "\"}]}";
    std::ofstream(dist.path() + "/good.json") << good << "]}";
    std::ofstream(dist.path() + "/missing.json")
        << good << ", {\"packageFileName\": \"b.zip\", \"checksums\": [{\"algorithm\": \"SHA256\", \"checksumValue\": \"00\"}]}]}";
    // The documents themselves lie in the folder too; they are not release files.
    const std::vector<std::string> documents = {"broken.json: not in the document", "good.json: not in the document",
                                                "missing.json: not in the document"};
    EXPECT_EQ(SbomProblems(dist.path() + "/good.json", dist.path()), documents);
    std::vector<std::string> withMissing = {"b.zip: named in the document, but not released"};
    withMissing.insert(withMissing.end(), documents.begin(), documents.end());
    EXPECT_EQ(SbomProblems(dist.path() + "/missing.json", dist.path()), withMissing);
    std::ofstream(dist.path() + "/wrong.json") << "{\"spdxVersion\": \"SPDX-2.3\", \"packages\": [{\"packageFileName\": "
                                                  "\"a.deb\", \"checksums\": [{\"algorithm\": \"SHA256\", "
                                                  "\"checksumValue\": \"00\"}]}]}";
    const std::vector<std::string> wrong = SbomProblems(dist.path() + "/wrong.json", dist.path());
    ASSERT_FALSE(wrong.empty());
    EXPECT_EQ(wrong.front(), "a.deb: the document says 00, the file is " + sum);
}

TEST(ReleaseSbom, DescribesEveryReleaseFileAndWhatEachEmbeds)
{
    ASSERT_EQ(ReleaseProblem(SbomName()), "");
    const std::string sbom = Released(SbomName());
    EXPECT_EQ(SbomProblems(sbom, Released("")), std::vector<std::string>{});

    // For each release file, the Debian source packages it contains, with their versions, as
    // the document says and as each program's link map shows.
    const ChildResult contained = RunChild(
        {"jq", "-r",
         "(.packages | map({(.SPDXID): .}) | add) as $by | .relationships[] | select(.relationshipType == "
         "\"CONTAINS\" and .relatedSpdxElement != \"SPDXRef-sigprobe\") | [$by[.spdxElementId].packageFileName, "
         "$by[.relatedSpdxElement].name, $by[.relatedSpdxElement].versionInfo] | @tsv",
         sbom});
    ASSERT_EQ(contained.ending, "exit 0");
    std::vector<std::string> expected;
    for (const Target& target : AllTargets()) {
        for (const EmbeddedSource& source : EmbeddedByRelease(target)) {
            for (const ReleaseFile& file : target.names.files) {
                expected.push_back(file.name + "\t" + source.source + "\t" + source.version);
            }
        }
    }
    std::stringstream rows(contained.stdoutBytes);
    std::vector<std::string> actual;
    for (std::string row; std::getline(rows, row);) {
        actual.push_back(row);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------------------------------
// The source archive: what every built file is made from.

std::string SourceArchiveName()
{
    return ReleaseOwnFile("source");
}

// The one folder the source archive holds: its name without the extension.
std::string SourceFolder()
{
    const std::string archive = SourceArchiveName();
    return archive.substr(0, archive.size() - std::string(".tar.gz").size());
}

// Where tar --sort=name puts an entry: folder by folder, each name before what it holds.
std::vector<std::string> PathComponents(const std::string& path)
{
    return Split(path, '/');
}

// The entries of a tar listing (tar -tv --numeric-owner) as "MODE UID/GID NAME" in archive
// order, and the time of each in TIMES; one entry "unreadable: LINE" for a line it cannot read.
std::vector<std::string> ArchiveEntries(const std::string& listing, std::set<std::string>& times)
{
    std::vector<std::string> entries;
    const std::regex entry("([-d][-rwx]{9}) ([0-9]+/[0-9]+) +[0-9]+ ([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(:[0-9]{2})?) (.+)");
    std::stringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch fields;
        if (!std::regex_match(line, fields, entry)) {
            return {"unreadable: " + line};
        }
        entries.push_back(fields[1].str() + " " + fields[2].str() + " " + fields[5].str());
        times.insert(fields[3].str());
    }
    return entries;
}

TEST(SourceArchiveReader, ReadsTarListingsAndFailsOnOthers)
{
    std::set<std::string> times;
    EXPECT_EQ(ArchiveEntries("drwxr-xr-x 0/0               0 2026-12-14 00:00:52 sigprobe-1.0.0/\n"
                             "-rwxr-xr-x 1000/100       220 2026-12-13 12:00:00 sigprobe-1.0.0/.ci/run\n",
                             times),
              (std::vector<std::string>{"drwxr-xr-x 0/0 sigprobe-1.0.0/", "-rwxr-xr-x 1000/100 sigprobe-1.0.0/.ci/run"}));
    EXPECT_EQ(times, (std::set<std::string>{"2026-12-14 00:00:52", "2026-12-13 12:00:00"}));
    EXPECT_EQ(ArchiveEntries("-rw-r--r-- root/root 220 2026-12-13 12:00 a\n", times),
              std::vector<std::string>{"unreadable: -rw-r--r-- root/root 220 2026-12-13 12:00 a"});
    EXPECT_EQ(PathComponents("a/b-c/"), (std::vector<std::string>{"a", "b-c"}));
    EXPECT_LT(PathComponents("a/x"), PathComponents("a-b"));
}

TEST(SourceArchive, HoldsTheTrackedFilesUnderOneFolderWithFixedOwnersModesTimesAndOrder)
{
    ASSERT_EQ(ReleaseProblem(SourceArchiveName()), "");
    const std::string archive = Released(SourceArchiveName());

    // What git tracks, as git has its modes, and the release time the archive carries.
    const ChildResult tracked = RunChild({"git", "-C", SIGPROBE_SOURCE_DIR, "ls-files", "--stage"});
    ASSERT_EQ(tracked.ending, "exit 0");
    std::map<std::vector<std::string>, std::string> expected;
    const auto add = [&](const std::string& path, const std::string& mode) {
        expected[PathComponents(path)] = mode + " 0/0 " + path;
    };
    add(SourceFolder() + "/", "drwxr-xr-x");
    add(SourceFolder() + "/SOURCE_DATE_EPOCH", "-rw-r--r--");
    std::stringstream rows(tracked.stdoutBytes);
    for (std::string row; std::getline(rows, row);) {
        const std::string path = SourceFolder() + "/" + row.substr(row.find('\t') + 1);
        ASSERT_TRUE(row.rfind("100644 ", 0) == 0 || row.rfind("100755 ", 0) == 0) << row;
        add(path, row.rfind("100755 ", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--");
        for (std::size_t slash = path.find('/', SourceFolder().size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            add(path.substr(0, slash + 1), "drwxr-xr-x");
        }
    }
    std::vector<std::string> inOrder;
    for (const auto& [components, entry] : expected) {
        inOrder.push_back(entry);
    }

    const ChildResult listing = RunChild({"env", "TZ=UTC", "tar", "-tvzf", archive, "--full-time", "--numeric-owner"});
    ASSERT_EQ(listing.ending, "exit 0");
    std::set<std::string> times;
    EXPECT_EQ(ArchiveEntries(listing.stdoutBytes, times), inOrder);

    const ChildResult epoch = RunChild({"tar", "-xOzf", archive, SourceFolder() + "/SOURCE_DATE_EPOCH"});
    ASSERT_EQ(epoch.ending, "exit 0");
    const std::time_t releaseTime = std::stol(epoch.stdoutBytes);
    std::tm utc{};
    gmtime_r(&releaseTime, &utc);
    char releaseDate[32];
    ASSERT_NE(std::strftime(releaseDate, sizeof releaseDate, "%Y-%m-%d %H:%M:%S", &utc), 0U);
    EXPECT_EQ(times, std::set<std::string>{releaseDate});
    EXPECT_EQ(epoch.stdoutBytes, std::to_string(releaseTime) + "\n");
}

TEST(ReleaseSbom, NamesTheSourceArchiveAsWhatEveryBuiltFileIsGeneratedFrom)
{
    ASSERT_EQ(ReleaseProblem(SbomName()), "");
    const ChildResult generated = RunChild(
        {"jq", "-r",
         "(.packages | map({(.SPDXID): .}) | add) as $by | .relationships[] | select(.relationshipType == "
         "\"GENERATED_FROM\") | [$by[.spdxElementId].packageFileName, $by[.relatedSpdxElement].packageFileName, "
         "$by[.relatedSpdxElement].primaryPackagePurpose] | @tsv",
         Released(SbomName())});
    ASSERT_EQ(generated.ending, "exit 0");
    std::vector<std::string> expected;
    for (const Target& target : AllTargets()) {
        for (const ReleaseFile& file : target.names.files) {
            expected.push_back(file.name + "\t" + SourceArchiveName() + "\tSOURCE");
        }
    }
    std::vector<std::string> actual;
    std::stringstream rows(generated.stdoutBytes);
    for (std::string row; std::getline(rows, row);) {
        actual.push_back(row);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------------------------------
// The release command given a key it cannot sign with: one line that names the key, before
// anything is built, and no dist/.

TEST(ReleaseCommand, StopsInOneLineOnAKeyThatCannotSign)
{
    // The release command alone: were it to go on past the key, it would fail on another line.
    const ScratchFolder tree;
    std::filesystem::copy(SIGPROBE_SOURCE_DIR "/tools", tree.path() + "/tools", std::filesystem::copy_options::recursive);
    const Keyring keyring;
    const auto newKey = [&](const std::vector<std::string>& options, const std::string& user) {
        EXPECT_EQ(RunChild(keyring.Gpg(Concat(Concat({"--quiet", "--passphrase", ""}, options),
                                              {"--quick-generate-key", user, "ed25519", "sign", "1d"})))
                      .ending,
                  "exit 0");
        const ChildResult exported = RunChild(keyring.Gpg({"--armor", "--export", user}));
        std::ofstream(keyring.home() + "/key.asc", std::ios::trunc) << exported.stdoutBytes;
        return Fingerprint(keyring.home() + "/key.asc");
    };
    // A key whose secret half is gone, and one that expired long ago.
    const std::string publicOnly = newKey({}, "public half only <public@example.invalid>");
    ASSERT_EQ(RunChild(keyring.Gpg({"--yes", "--delete-secret-keys", publicOnly})).ending, "exit 0");
    const std::string expired = newKey({"--faked-system-time", "20200101T000000!"}, "expired <expired@example.invalid>");

    for (const std::string& key : {std::string("0123456789ABCDEF0123456789ABCDEF01234567"), publicOnly, expired,
                                   std::string("nobody@example.invalid")}) {
        const ChildResult release
            = RunChild({"env", "GNUPGHOME=" + keyring.gnupgHome(), "SIGPROBE_SIGNING_KEY=" + key, "SOURCE_DATE_EPOCH=1",
                        "bash", tree.path() + "/tools/release.sh"},
                       StdoutSink::Captured, StderrSink::WithStdout);
        EXPECT_TRUE(std::regex_match(release.stdoutBytes,
                                     std::regex("release: cannot sign with SIGPROBE_SIGNING_KEY=" + key + ": [^\n]+\n")))
            << key << ": " << release.stdoutBytes;
        EXPECT_EQ(release.ending, "exit 2") << key;
        EXPECT_FALSE(Exists(tree.path() + "/dist")) << key;
        EXPECT_FALSE(Exists(tree.path() + "/build")) << key;
    }
}

} // namespace
