// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// How the release command stops: a release that cannot be whole leaves nothing that could be
// taken for it, neither dist/ nor the key of an earlier release. And what a release without a
// code-signing certificate packs: the programs as built, unsigned, and a line that says so.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "release_files.h"
#include "scratch_folder.h"
#include "signing.h"
#include "targets.h"
#include "text.h"

namespace {

// A copy of the project's files, as the source archive holds them, with a release of an
// earlier day beside it: a dist/ and a key.
std::string ProjectCopyWithOlderRelease(const std::string& folder)
{
    const std::string project = folder + "/sigprobe";
    const ChildResult copy = RunChild({"bash", "-c", "source \"$1/tools/setup.sh\" && copy_project \"$2\" \"$(project_time)\"",
                                       "copy", SIGPROBE_SOURCE_DIR, project});
    if (copy.ending != "exit 0") {
        throw std::runtime_error("copy_project ended with " + copy.ending);
    }
    std::filesystem::create_directories(project + "/dist");
    std::ofstream(project + "/dist/SHA256SUMS") << "an older release's sums\n";
    std::ofstream(project + "/release-key.asc") << "an older release's key\n";
    return project;
}

// Changes CMakePresets.json of the copy as a contributor would.
template <typename Change>
void ChangePresets(const std::string& project, Change change)
{
    const std::string path = project + "/CMakePresets.json";
    nlohmann::json presets = nlohmann::json::parse(FileText(path));
    change(presets);
    std::ofstream(path) << presets.dump(2) << "\n";
}

// Only the targets of these configure presets in the copy: the others go, with the build presets
// that name them and the workflows; the test presets move to the first that stays. A row that
// needs no other target spares their configuration.
void KeepOnlyPresets(const std::string& project, const std::vector<std::string>& kept)
{
    ChangePresets(project, [&](nlohmann::json& presets) {
        const auto gone = [&](const nlohmann::json& name) {
            return std::find(kept.begin(), kept.end(), name.get<std::string>()) == kept.end();
        };
        nlohmann::json& configure = presets.at("configurePresets");
        configure.erase(std::remove_if(configure.begin(), configure.end(),
                                       [&](const nlohmann::json& preset) {
                                           return !preset.value("hidden", false) && gone(preset.at("name"));
                                       }),
                        configure.end());
        nlohmann::json& build = presets.at("buildPresets");
        build.erase(std::remove_if(build.begin(), build.end(),
                                   [&](const nlohmann::json& preset) { return gone(preset.at("configurePreset")); }),
                    build.end());
        for (nlohmann::json& preset : presets.at("testPresets")) {
            preset["configurePreset"] = kept.front();
        }
        presets.erase("workflowPresets");
    });
}

nlohmann::json& ConfigurePreset(nlohmann::json& presets, const std::string& name)
{
    for (nlohmann::json& preset : presets.at("configurePresets")) {
        if (preset.at("name") == name) {
            return preset;
        }
    }
    throw std::runtime_error("CMakePresets.json has no configure preset " + name);
}

// What the release says last, from its line that starts with "release:" on.
std::string LastWords(const std::string& output)
{
    const std::size_t start = output.rfind("\nrelease: ");
    return start == std::string::npos ? "(no line that starts with \"release: \")\n" + output : output.substr(start + 1);
}

// The release command and the names of its own files alone, in FOLDER: were it to go on past
// the settings it checks first, it would fail on another line.
void CopyReleaseCommandAlone(const std::string& folder)
{
    std::filesystem::copy(SIGPROBE_SOURCE_DIR "/tools", folder + "/tools", std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(folder + "/cmake");
    std::filesystem::copy(SIGPROBE_SOURCE_DIR "/cmake/ReleaseOwnFiles.cmake", folder + "/cmake");
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            files.push_back(entry.path().lexically_relative(folder).string());
        }
    }
    return files;
}

// A little-endian number of that many bytes at that offset of a file's bytes.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t offset, std::size_t size)
{
    if (offset + size > bytes.size()) {
        throw std::runtime_error("a PE header field at " + std::to_string(offset) + " lies past the file's end");
    }
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// Where a PE file's certificate table entry of the data directory and its checksum lie.
struct SignatureFields {
    std::size_t checksum;
    std::size_t certificateEntry;
};

SignatureFields SignatureFieldsOf(const std::string& exe)
{
    const std::size_t optionalHeader = LittleEndian(exe, 0x3c, 4) + 24;
    const std::uint32_t magic = LittleEndian(exe, optionalHeader, 2);
    if (magic != 0x10b && magic != 0x20b) {
        throw std::runtime_error("no PE32 or PE32+ optional header: magic " + std::to_string(magic));
    }
    // The data directory follows the fields of its format; the certificate table is its fifth entry.
    const std::size_t directory = optionalHeader + (magic == 0x10b ? 96 : 112);
    return {optionalHeader + 64, directory + 4 * 8};
}

// An exe without what an Authenticode signature adds, as the PE format lays it out: the
// certificate table at the end, and its entry in the data directory, both gone; the zeros that
// pad the exe before the table to 8 bytes kept; the checksum, which the signer computes anew,
// 0. Throws where the exe carries no table at its end.
std::string WithoutAuthenticode(std::string exe)
{
    const SignatureFields fields = SignatureFieldsOf(exe);
    const std::uint32_t table = LittleEndian(exe, fields.certificateEntry, 4);
    const std::uint32_t size = LittleEndian(exe, fields.certificateEntry + 4, 4);
    if (table == 0 || table % 8 != 0 || std::size_t{table} + size != exe.size()) {
        throw std::runtime_error("no certificate table at the exe's end: " + std::to_string(table) + " + "
                                 + std::to_string(size) + " of " + std::to_string(exe.size()) + " bytes");
    }
    exe.resize(table);
    exe.replace(fields.checksum, 4, 4, '\0');
    exe.replace(fields.certificateEntry, 8, 8, '\0');
    return exe;
}

// A kind whose row asks for a way of signing that the release does not know: the release names
// the file and the way, and stops before it builds anything, leaving nothing behind.
TEST(ReleaseCommand, StopsBeforeBuildingWhenAKindIsSignedInAWayItDoesNotKnow)
{
    const ScratchFolder scratch;
    const std::string project = ProjectCopyWithOlderRelease(scratch.path());
    KeepOnlyPresets(project, {SIGPROBE_HOST_PRESET});
    const std::string table = project + "/cmake/ReleaseNames.cmake";
    const std::string row = "@archive_folder@  yes  none          tar\"";
    std::string description = FileText(table);
    const std::size_t at = description.find(row);
    ASSERT_NE(at, std::string::npos) << "no tar.gz row ending in \"" << row << "\" in " << table;
    description.replace(at, row.size(), "@archive_folder@  yes  minisign      tar\"");
    std::ofstream(table) << description;

    const ChildResult release = RunChild({"bash", project + "/tools/release.sh"}, StdoutSink::Captured, StderrSink::WithStdout);

    const std::optional<ReleaseFile> archive = FileOfKind(DescribedTarget(SIGPROBE_HOST_PRESET), "tar.gz");
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(release.ending, "exit 2") << release.stdoutBytes;
    EXPECT_EQ(LastWords(release.stdoutBytes), "release: " + archive->name
                                                  + " is to be signed by \"minisign\", which the release does not know; "
                                                    "nothing is built\n");
    EXPECT_FALSE(std::filesystem::exists(project + "/dist"));
    EXPECT_FALSE(std::filesystem::exists(project + "/release-key.asc"));
    EXPECT_EQ(FilesIn(project + "/build/release/dist"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(project + "/build/release/" SIGPROBE_HOST_PRESET "/sigprobe"));
}

// A preset whose files take the names of another target's: the release names both and the
// names, and stops before it builds anything.
TEST(ReleaseCommand, StopsBeforeBuildingWhenTwoTargetsNameAFileAlike)
{
    const ScratchFolder scratch;
    const std::string project = ProjectCopyWithOlderRelease(scratch.path());
    const std::string taken = SIGPROBE_HOST_PRESET;
    const std::string again = taken + "-again";
    KeepOnlyPresets(project, {taken});
    ChangePresets(project, [&](nlohmann::json& presets) {
        presets.at("configurePresets").push_back({{"name", again}, {"inherits", taken}});
        presets.at("buildPresets").push_back({{"name", again}, {"configurePreset", again}});
    });

    const ChildResult release = RunChild({"bash", project + "/tools/release.sh"}, StdoutSink::Captured, StderrSink::WithStdout);

    std::vector<std::string> names;
    for (const ReleaseFile& file : DescribedTarget(taken).names.files) {
        names.push_back(file.name);
    }
    ASSERT_FALSE(names.empty());
    std::sort(names.begin(), names.end());
    std::string expected = "release: two builds would make files of the same name; nothing is built:\n";
    for (const std::string& name : names) {
        expected += name + " (" + taken + ", " + again + ")\n";
    }
    EXPECT_EQ(release.ending, "exit 2") << release.stdoutBytes;
    EXPECT_EQ(LastWords(release.stdoutBytes), expected);
    EXPECT_FALSE(std::filesystem::exists(project + "/dist"));
    EXPECT_FALSE(std::filesystem::exists(project + "/release-key.asc"));
    EXPECT_EQ(FilesIn(project + "/build/release/dist"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(project + "/build/release/" + taken + "/sigprobe"));
}

// A target that cannot be configured, or cannot be built: the release fails on it and leaves
// neither the older dist/ nor the older key, which would vouch for nothing made now.
struct FailingTargetCase : NamedCase<FailingTargetCase> {
    // A cache variable the host target's preset gains, and its value.
    std::string variable;
    std::string value;
    // What the release's output must name: the fault, as the tool that met it says it.
    std::string named;
};

const std::vector<FailingTargetCase> FailingTargetCases = {
    {"configuration_fails", "CMAKE_CXX_COMPILER", "no-such-compiler", "no-such-compiler"},
    // Flags that break every compilation stop the configuration's first probe, which passes on
    // the compiler's words.
    {"probe_fails", "CMAKE_CXX_FLAGS_RELEASE", "-include no-such-header.h", "no-such-header.h: No such file or directory"},
    // Flags that break the program's own code and no probe's: the compiler says what it cannot
    // read; a quiet build shows no command line.
    {"build_fails", "CMAKE_CXX_FLAGS_RELEASE", "-DQueryExtendedSignature=1", "expected unqualified-id before numeric constant"},
};

class FailingTarget : public testing::TestWithParam<FailingTargetCase> {};

TEST_P(FailingTarget, LeavesNoOlderReleaseBehind)
{
    const FailingTargetCase& failing = GetParam();
    const ScratchFolder scratch;
    const std::string project = ProjectCopyWithOlderRelease(scratch.path());
    KeepOnlyPresets(project, {SIGPROBE_HOST_PRESET});
    ChangePresets(project, [&](nlohmann::json& presets) {
        ConfigurePreset(presets, SIGPROBE_HOST_PRESET)["cacheVariables"][failing.variable] = failing.value;
    });

    const ChildResult release = RunChild({"bash", project + "/tools/release.sh"}, StdoutSink::Captured, StderrSink::WithStdout);

    EXPECT_EQ(release.ending, "exit 1") << release.stdoutBytes;
    EXPECT_NE(release.stdoutBytes.find(failing.named), std::string::npos) << release.stdoutBytes;
    EXPECT_FALSE(std::filesystem::exists(project + "/dist"));
    EXPECT_FALSE(std::filesystem::exists(project + "/release-key.asc"));
}

INSTANTIATE_TEST_SUITE_P(ReleaseCommand, FailingTarget, testing::ValuesIn(FailingTargetCases), CaseNames());

// The release command given a key it cannot sign with: one line that names the key, before
// anything is built, and neither dist/ nor the key of an earlier release.

TEST(ReleaseCommand, StopsInOneLineOnAKeyThatCannotSign)
{
    const ScratchFolder tree;
    CopyReleaseCommandAlone(tree.path());
    const VerifierHome keyring;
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
        std::filesystem::create_directories(tree.path() + "/dist");
        std::ofstream(tree.path() + "/dist/SHA256SUMS") << "an older release's sums\n";
        std::ofstream(tree.path() + "/release-key.asc") << "an older release's key\n";
        const ChildResult release
            = RunChild({"env", "GNUPGHOME=" + keyring.gnupgHome(), "SIGPROBE_SIGNING_KEY=" + key, "SOURCE_DATE_EPOCH=1",
                        "bash", tree.path() + "/tools/release.sh"},
                       StdoutSink::Captured, StderrSink::WithStdout);
        EXPECT_TRUE(std::regex_match(release.stdoutBytes,
                                     std::regex("release: cannot sign with SIGPROBE_SIGNING_KEY=" + key + ": [^\n]+\n")))
            << key << ": " << release.stdoutBytes;
        EXPECT_EQ(release.ending, "exit 2") << key;
        EXPECT_FALSE(Exists(tree.path() + "/dist")) << key;
        EXPECT_FALSE(Exists(tree.path() + "/release-key.asc")) << key;
        EXPECT_FALSE(Exists(tree.path() + "/build")) << key;
    }
}

// A release without a code-signing certificate, narrowed to one target whose zip holds a program
// signed with Authenticode: it says so in one line before its last, and packs the program
// unsigned. That program is the one the test command's signed release holds, byte for byte,
// once the signature is taken off: signing adds the signature and nothing else.
TEST(ReleaseCommand, WithoutACertificateSaysSoAndPacksTheProgramUnsigned)
{
    const std::vector<TargetFile> signedFiles
        = TargetFilesWhere([](const TargetFile& file) { return file.file.signing == "authenticode"; });
    ASSERT_FALSE(signedFiles.empty()) << "no target releases a file whose program is signed with Authenticode";
    const TargetFile& signedFile = signedFiles.front();
    ASSERT_EQ(ReleaseProblem(signedFile.file.name), "");
    const ScratchFolder scratch;
    const std::string project = ProjectCopyWithOlderRelease(scratch.path());
    KeepOnlyPresets(project, {signedFile.target.preset});

    // At the release time of the release in dist/, which a commit since would change.
    const ChildResult releaseTime
        = RunChild({"tar", "-xOzf", Released(ReleaseOwnFile("source")), SourceFolder() + "/SOURCE_DATE_EPOCH"});
    ASSERT_EQ(releaseTime.ending, "exit 0");
    const ChildResult release
        = RunChild({"env", "-u", "SIGPROBE_AUTHENTICODE_CERTIFICATE", "-u", "SIGPROBE_AUTHENTICODE_KEY", "-u",
                    "SIGPROBE_SIGNING_KEY", "SOURCE_DATE_EPOCH=" + Lines(releaseTime.stdoutBytes).at(0), "bash",
                    project + "/tools/release.sh"},
                   StdoutSink::Captured, StderrSink::WithStdout);
    ASSERT_EQ(release.ending, "exit 0") << release.stdoutBytes;
    const std::vector<std::string> lines = Lines(release.stdoutBytes);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2],
              "release: the programs in " + signedFile.file.name + " are unsigned: SIGPROBE_AUTHENTICODE_CERTIFICATE is not set");

    const auto programIn = [&](const std::string& zip, const std::string& folder) {
        std::filesystem::create_directories(folder);
        EXPECT_EQ(RunChild(KindOf(signedFile.file).unpackCommand(zip, folder)).ending, "exit 0") << zip;
        return FileText(UnpackedProgramPath(signedFile.target, signedFile.file, folder));
    };
    const std::string unsignedProgram = programIn(project + "/dist/" + signedFile.file.name, scratch.path() + "/unsigned");
    const std::string signedProgram = programIn(Released(signedFile.file.name), scratch.path() + "/signed");
    ASSERT_FALSE(unsignedProgram.empty());
    const SignatureFields fields = SignatureFieldsOf(unsignedProgram);
    EXPECT_EQ(unsignedProgram.substr(fields.certificateEntry, 8), std::string(8, '\0')) << "the unsigned program has a certificate table";
    // strip set the unsigned program's checksum, the signer the signed one's, each over its own bytes.
    std::string unsignedWithoutChecksum = unsignedProgram + std::string((8 - unsignedProgram.size() % 8) % 8, '\0');
    unsignedWithoutChecksum.replace(fields.checksum, 4, 4, '\0');
    EXPECT_TRUE(WithoutAuthenticode(signedProgram) == unsignedWithoutChecksum)
        << "the signed program, without its signature, is not the unsigned one";
}

// Half a certificate, or one that is not there: one line that names the setting, before
// anything is built.
TEST(ReleaseCommand, StopsInOneLineOnACertificateItCannotRead)
{
    const ScratchFolder tree;
    CopyReleaseCommandAlone(tree.path());
    const std::string present = tree.path() + "/present.pem";
    std::ofstream(present) << "a file that is there\n";
    const std::string missing = tree.path() + "/missing.pem";
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{
             {"no key", {"SIGPROBE_AUTHENTICODE_CERTIFICATE=" + present},
              "release: SIGPROBE_AUTHENTICODE_KEY= is no file this user can read; both it and the other are needed to sign\n"},
             {"no certificate", {"SIGPROBE_AUTHENTICODE_KEY=" + present},
              "release: SIGPROBE_AUTHENTICODE_CERTIFICATE= is no file this user can read; both it and the other are needed to sign\n"},
             {"a certificate that is not there",
              {"SIGPROBE_AUTHENTICODE_CERTIFICATE=" + missing, "SIGPROBE_AUTHENTICODE_KEY=" + present},
              "release: SIGPROBE_AUTHENTICODE_CERTIFICATE=" + missing
                  + " is no file this user can read; both it and the other are needed to sign\n"},
             {"a folder for the key", {"SIGPROBE_AUTHENTICODE_CERTIFICATE=" + present, "SIGPROBE_AUTHENTICODE_KEY=" + tree.path()},
              "release: SIGPROBE_AUTHENTICODE_KEY=" + tree.path()
                  + " is no file this user can read; both it and the other are needed to sign\n"},
         }) {
        std::filesystem::create_directories(tree.path() + "/dist");
        std::ofstream(tree.path() + "/dist/SHA256SUMS") << "an older release's sums\n";
        const ChildResult release = RunChild(
            Concat(Concat({"env", "-u", "SIGPROBE_AUTHENTICODE_CERTIFICATE", "-u", "SIGPROBE_AUTHENTICODE_KEY", "-u",
                           "SIGPROBE_SIGNING_KEY", "SOURCE_DATE_EPOCH=1"},
                          c.settings),
                   {"bash", tree.path() + "/tools/release.sh"}),
            StdoutSink::Captured, StderrSink::WithStdout);
        EXPECT_EQ(release.stdoutBytes, c.said) << c.name;
        EXPECT_EQ(release.ending, "exit 2") << c.name;
        EXPECT_FALSE(Exists(tree.path() + "/dist")) << c.name;
        EXPECT_FALSE(Exists(tree.path() + "/build")) << c.name;
    }
}

} // namespace
