// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Where the release comes from and how people check it: the signed checksums and the README's
// check of a download, what the programs embed, the bill of materials and the source archive.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "commands.h"
#include "embedded.h"
#include "gpg_output.h"
#include "readme_blocks.h"
#include "release_files.h"
#include "sbom.h"
#include "scratch_folder.h"
#include "signing.h"
#include "tar_listing.h"
#include "targets.h"
#include "text.h"
#include "windows_text.h"

namespace {

// ---------------------------------------------------------------------------------------
// The release's signatures, checked with the public key of the key that made them, as a user
// who has that key checks them.


TEST(SignedRelease, SumsVerifyWithTheReleaseKeyAndFailWhenAByteChanges)
{
    ASSERT_EQ(SigningProblem(), "");
    const std::string signature = Released(ReleaseOwnFile("signature"));
    EXPECT_EQ(FileText(signature).substr(0, 30), "-----BEGIN PGP SIGNATURE-----\n");
    const std::string fingerprint = Fingerprint(SigningKey());
    const std::string longId = fingerprint.substr(fingerprint.size() - 16);
    const VerifierHome keyring;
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

// The key file a signed release leaves beside dist/: the fingerprint it reports is the one gpg
// finds in the key, and the one of the key that made SHA256SUMS.asc.
TEST(SignedRelease, ReportsTheFingerprintOfTheKeyThatSigned)
{
    ASSERT_EQ(SigningProblem(), "");
    EXPECT_FALSE(Exists(Released(ReleaseOwnFile("key")))) << "the key is published apart from the release files";
    const std::string keyText = FileText(SigningKey());
    const std::string reported = ReportedFingerprint(keyText);
    ASSERT_EQ(reported.size(), 40U) << reported;
    EXPECT_EQ(Fingerprint(SigningKey()), reported);
    const std::vector<std::string> lines = Lines(keyText);
    EXPECT_EQ(lines.back().rfind("Publish this key and its fingerprint ", 0), 0U) << lines.back();

    const VerifierHome keyring;
    ASSERT_EQ(RunChild(keyring.Gpg({"--quiet", "--import", SigningKey()})).ending, "exit 0");
    const ChildResult verify = RunChild(keyring.Gpg({"--status-fd", "1", "--verify", Released(ReleaseOwnFile("signature")),
                                                     Released(ReleaseOwnFile("sums"))}));
    EXPECT_EQ(SignatureVerdict(verify.stdoutBytes), "GOODSIG " + reported.substr(24) + " VALIDSIG " + reported);
    EXPECT_EQ(verify.ending, "exit 0");
}

// The README's commands that show the key's fingerprint, import it and check the sums' signature,
// run as a user runs them in the folder of the downloads: they show the key's fingerprint and
// say "Good signature" with it; changed sums fail.
struct FingerprintCheckCase : NamedCase<FingerprintCheckCase> {
    bool changeSums;
    std::string verdictLine;
    std::string ending;
};

class ReadmeFingerprintCheck : public testing::TestWithParam<FingerprintCheckCase> {};

TEST_P(ReadmeFingerprintCheck, ShowsTheReleaseKeysFingerprintAndChecksTheSums)
{
    const FingerprintCheckCase& checkCase = GetParam();
    const std::string check = ReadmeBlock("Check who made it", "sh");
    ASSERT_NE(check, "") << "README.md has no sh block under \"## Check who made it\"";
    ASSERT_EQ(SigningProblem(), "");
    const std::string fingerprint = ReportedFingerprint(FileText(SigningKey()));
    ASSERT_EQ(fingerprint.size(), 40U) << fingerprint;
    const ScratchFolder downloads;
    std::filesystem::copy_file(SigningKey(), downloads.path() + "/" + ReleaseOwnFile("key"));
    for (const std::string& file : {ReleaseOwnFile("sums"), ReleaseOwnFile("signature")}) {
        std::filesystem::copy_file(Released(file), downloads.path() + "/" + file);
    }
    if (checkCase.changeSums) {
        std::ofstream(downloads.path() + "/" + ReleaseOwnFile("sums"), std::ios::binary | std::ios::app) << "\n";
    }
    const ScratchFolder scriptFolder;
    const std::string script = scriptFolder.path() + "/check.sh";
    std::ofstream(script) << check;
    const VerifierHome keyring;
    const ChildResult result = RunChild({"env", "-C", downloads.path(), "GNUPGHOME=" + keyring.gnupgHome(), "sh", script},
                                        StdoutSink::Captured, StderrSink::WithStdout);
    // gpg --show-keys: the fingerprint alone on its line, under "pub".
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, "      " + fingerprint)) << result.stdoutBytes;
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, "gpg: +using [A-Z0-9]+ key " + fingerprint)) << result.stdoutBytes;
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, checkCase.verdictLine)) << result.stdoutBytes;
    EXPECT_EQ(result.ending, checkCase.ending);
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, ReadmeFingerprintCheck,
    testing::Values(FingerprintCheckCase{"as_released", false, "gpg: Good signature from \".+\" \\[unknown\\]", "exit 0"},
                    FingerprintCheckCase{"sums_changed", true, "gpg: BAD signature from \".+\" \\[unknown\\]", "exit 1"}),
    CaseNames());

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
    const std::optional<Target> host = FirstTarget(IsHost);
    if (!host) {
        GTEST_SKIP() << "the host's build is not among the targets this driver checks";
    }
    const std::string archive = ArchiveOf(*host).name;
    const std::vector<std::string> files = {archive, FileOf(*host, "deb").name};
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
            const bool changed = checkCase.changeOne && file == archive;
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

// ---------------------------------------------------------------------------------------
// What the programs embed of other people's code, read here from the link map of the release
// build, and what the release files say of it.

class EmbeddedLibraries : public testing::TestWithParam<Target> {};

TEST_P(EmbeddedLibraries, AreNamedInTheArchiveExactlyAsTheLinkMapShows)
{
    const Target& target = GetParam();
    ASSERT_EQ(ReleaseProblem(ArchiveOf(target).name), "");
    const std::vector<EmbeddedSource> expected = EmbeddedByRelease(target);
    const ScratchFolder unpacked;
    const std::string folder = UnpackedArchive(target, unpacked);
    const std::string notice = IsLinux(target) ? folder + target.names.docFolder + "/NOTICE" : folder + "NOTICE.txt";
    if (expected.empty()) {
        EXPECT_FALSE(Exists(notice)) << "a notice for a program that embeds nothing";
        return;
    }
    // Windows reads the notice with CR LF line ends.
    std::string text = FileText(notice);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(EmbeddedByNotice(text), expected) << text;
    // Read in Notepad or on a terminal: 80 columns of plain ASCII, and each library's version
    // as its makers number it (12.2.0), not Debian's (12.2.0-14+deb12u1+25.2+b1).
    EXPECT_EQ(LinesNotFitting(text, 80), std::vector<std::size_t>{}) << text;
    std::vector<std::string> versions;
    const std::regex title("\n\n[^\n]+, version ([^\n]+)\n  files: ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), title); it != std::sregex_iterator(); ++it) {
        versions.push_back((*it)[1].str());
        EXPECT_TRUE(std::regex_match(versions.back(), std::regex("[0-9]+(\\.[0-9]+)*"))) << versions.back();
    }
    EXPECT_EQ(versions.size(), expected.size()) << text;
    // Each library's own copyright file is there in full beside it.
    for (const EmbeddedSource& embedded : expected) {
        const std::string copyright = IsLinux(target) ? folder + target.names.docFolder + "/licences/"
                                                            + embedded.source + ".copyright"
                                                      : folder + "licences/" + embedded.source + ".copyright.txt";
        EXPECT_TRUE(Exists(copyright)) << copyright;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EmbeddedLibraries);
INSTANTIATE_TEST_SUITE_P(AllTargets, EmbeddedLibraries, testing::ValuesIn(AllTargets()),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// The release's bill of materials.


TEST(ReleaseSbom, DescribesEveryReleaseFileAndWhatEachEmbeds)
{
    ASSERT_EQ(ReleaseProblem(ReleaseOwnFile("sbom")), "");
    const std::string sbom = Released(ReleaseOwnFile("sbom"));
    EXPECT_EQ(SbomProblems(sbom, Released("")), std::vector<std::string>{});

    // For each release file, the Debian source packages it contains, with their versions, as
    // the document says and as each program's link map shows.
    std::vector<std::string> expected;
    for (const Target& target : AllTargets()) {
        for (const EmbeddedSource& source : EmbeddedByRelease(target)) {
            for (const ReleaseFile& file : target.names.files) {
                expected.push_back(file.name + "\t" + source.source + "\t" + source.version);
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SbomRelationships(sbom, "CONTAINS", {"name", "versionInfo"}, "SPDXRef-sigprobe"), expected);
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


TEST(SourceArchive, HoldsTheProjectsFilesUnderOneFolderWithFixedOwnersModesTimesAndOrder)
{
    ASSERT_EQ(ReleaseProblem(SourceArchiveName()), "");
    const std::string archive = Released(SourceArchiveName());

    // The project's files as the project decides them (a git checkout's, or the source
    // archive's own list), executable where they are here, the release time the archive
    // carries, and the list of them all.
    const ChildResult listed = RunChild({"bash", SIGPROBE_SOURCE_DIR "/tests/project_files.sh"});
    ASSERT_EQ(listed.ending, "exit 0");
    std::set<std::string> files = {"SOURCE_DATE_EPOCH", "SOURCE_FILES"};
    for (const std::string& file : Split(listed.stdoutBytes, '\0')) {
        files.insert(file);
    }
    ASSERT_GT(files.size(), 2U);
    // By the path's components: the order of tar --sort=name.
    std::map<std::vector<std::string>, std::string> expected;
    const auto add = [&](const std::string& path, const std::string& mode) {
        expected[Split(path, '/')] = mode + " 0/0 " + path;
    };
    add(SourceFolder() + "/", "drwxr-xr-x");
    std::string list;
    for (const std::string& file : files) {
        list += file + "\n";
        const std::string path = SourceFolder() + "/" + file;
        const std::filesystem::path here = std::filesystem::path(SIGPROBE_SOURCE_DIR) / file;
        const bool executable = std::filesystem::exists(here) &&
            (std::filesystem::status(here).permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
        add(path, executable ? "-rwxr-xr-x" : "-rw-r--r--");
        for (std::size_t slash = path.find('/', SourceFolder().size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            add(path.substr(0, slash + 1), "drwxr-xr-x");
        }
    }
    const ChildResult carried = RunChild({"tar", "-xOzf", archive, SourceFolder() + "/SOURCE_FILES"});
    ASSERT_EQ(carried.ending, "exit 0");
    EXPECT_EQ(carried.stdoutBytes, list);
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
    ASSERT_EQ(ReleaseProblem(ReleaseOwnFile("sbom")), "");
    std::vector<std::string> expected;
    for (const Target& target : AllTargets()) {
        for (const ReleaseFile& file : target.names.files) {
            expected.push_back(file.name + "\t" + SourceArchiveName() + "\tSOURCE");
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SbomRelationships(Released(ReleaseOwnFile("sbom")), "GENERATED_FROM", {"packageFileName", "primaryPackagePurpose"}),
              expected);
}

} // namespace
