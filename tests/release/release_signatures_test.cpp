// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// How people check a release: the signed checksums, the key file beside dist/, the README's
// checks of the key's fingerprint, the signature and a download, and the Windows programs'
// Authenticode signatures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "gpg_output.h"
#include "osslsigncode_output.h"
#include "readme_blocks.h"
#include "release_files.h"
#include "scratch_folder.h"
#include "signing.h"
#include "tar_listing.h"
#include "targets.h"
#include "text.h"
#include "tool_version.h"

namespace {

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
        EXPECT_EQ(SignatureVerdict(verify.stdoutBytes, ToolVersion("gpg")), c.verdict) << c.name;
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
    EXPECT_EQ(SignatureVerdict(verify.stdoutBytes, ToolVersion("gpg")), "GOODSIG " + reported.substr(24) + " VALIDSIG " + reported);
    EXPECT_EQ(verify.ending, "exit 0");
}

// The publisher the README names as the signer of the Windows programs.
std::string ReadmePublisher()
{
    std::smatch match;
    const std::string readme = FileText(SIGPROBE_SOURCE_DIR "/README.md");
    if (!std::regex_search(readme, match, std::regex("an Authenticode signature of their\npublisher, \\*\\*([^*]+)\\*\\*"))) {
        throw std::runtime_error("README.md names no publisher as \"an Authenticode signature of their publisher, **NAME**\"");
    }
    return match[1].str();
}

// Each program signed with Authenticode in a release file, as osslsigncode checks it against the
// certificate authority of the signed release (tests/signed_release.sh): the publisher the README names signed it; a
// byte changed, or another authority, and the check fails.
class AuthenticodeSignedProgram : public testing::TestWithParam<TargetFile> {};

TEST_P(AuthenticodeSignedProgram, IsThePublishersForTheRunsAuthorityAlone)
{
    const TargetFile& signedFile = GetParam();
    ASSERT_EQ(ReleaseProblem(signedFile.file.name), "");
    const std::string authority = SIGPROBE_SOURCE_DIR "/build/release-signing/certificate-authority.pem";
    ASSERT_TRUE(Exists(authority)) << authority << " is missing: the Windows programs are signed by a certificate that "
                                      "the authority of the signed release issued: run bash tests/signed_release.sh";
    const std::string publisher = ReadmePublisher();
    EXPECT_EQ(publisher, BuildDescription(signedFile.target.preset).at("vendor").get<std::string>());

    const ScratchFolder scratch;
    Unpacked(signedFile.file, scratch);
    const std::string program = UnpackedProgramPath(signedFile.target, signedFile.file, scratch.path());
    std::string changed = FileText(program);
    ASSERT_GT(changed.size(), 4096U);
    // A byte of the code, past the headers.
    changed[4096] = static_cast<char>(changed[4096] ^ 1);
    const std::string changedProgram = scratch.path() + "/changed.exe";
    std::ofstream(changedProgram, std::ios::binary) << changed;
    const std::string otherAuthority = scratch.path() + "/other-authority.pem";
    ASSERT_EQ(RunChild({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-noenc", "-keyout", scratch.path() + "/other-key.pem",
                        "-out", otherAuthority, "-days", "1", "-subj", "/CN=another certificate authority"},
                       StdoutSink::Captured, StderrSink::WithStdout)
                  .ending,
              "exit 0");
    const std::string version = ToolVersion("osslsigncode");

    struct Case {
        const char* name;
        std::string program;
        std::string authority;
        std::string ending;
    };
    for (const Case& c : std::vector<Case>{
             {"as released", program, authority, "exit 0"},
             {"one bit of its code changed", changedProgram, authority, "exit 1"},
             {"checked against another authority", program, otherAuthority, "exit 1"},
         }) {
        const ChildResult verify = RunChild({"osslsigncode", "verify", "-CAfile", c.authority, "-in", c.program},
                                            StdoutSink::Captured, StderrSink::WithStdout);
        EXPECT_EQ(verify.ending, c.ending) << c.name << ":\n" << verify.stdoutBytes;
        if (c.ending == "exit 0") {
            EXPECT_EQ(SignerCommonName(verify.stdoutBytes, version), publisher) << c.name;
        }
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AuthenticodeSignedProgram);
INSTANTIATE_TEST_SUITE_P(
    ReleaseFiles, AuthenticodeSignedProgram,
    testing::ValuesIn(TargetFilesWhere([](const TargetFile& file) { return file.file.signing == "authenticode"; })),
    CaseNames());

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
    // gpg --show-keys: the fingerprint alone on its line, under "pub". Where a line is not
    // there, gpg may have said it in another layout.
    const std::string gpg = ToolVersion("gpg");
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, "      " + fingerprint)) << gpg << ":\n" << result.stdoutBytes;
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, "gpg: +using [A-Z0-9]+ key " + fingerprint))
        << gpg << ":\n" << result.stdoutBytes;
    EXPECT_TRUE(HasOutputLine(result.stdoutBytes, checkCase.verdictLine)) << gpg << ":\n" << result.stdoutBytes;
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
    // The deb is the one a changed download changes.
    const std::string deb = FileOf(*host, "deb").name;
    std::vector<std::string> files = {deb};
    for (const ReleaseFile& archive : ArchivesOf(*host)) {
        files.push_back(archive.name);
    }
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
            const bool changed = checkCase.changeOne && file == deb;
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

} // namespace
