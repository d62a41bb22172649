// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_RELEASE_FILES_H
#define SIGPROBE_TESTS_RELEASE_FILES_H

// What a target's install tree holds, and each of its release files unpacked as people
// unpack it.

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "build_tree.h"
#include "child_process.h"
#include "targets.h"

// Everything in a folder but its folders, relative to it, in C order.
inline std::vector<std::string> FilesUnder(const std::string& folder)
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
inline std::vector<std::string> NoticeFiles(const Target& target)
{
    return FilesUnder(Built(target.preset, "embedded/notice"));
}

// Where the program lies in the install tree, relative to the prefix.
inline std::string InstalledProgram(const Target& target)
{
    return IsLinux(target) ? "bin/sigprobe" : "sigprobe.exe";
}

// The files of a target's install tree, relative to the prefix: on Linux the program, its man
// page and its documents under the package's name; on Windows the program and its papers.
inline std::vector<std::string> InstallFiles(const Target& target)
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

inline std::string SortedLines(std::vector<std::string> lines, const std::string& prefix = "")
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += prefix + line + "\n";
    }
    return text;
}

// The members of an archive that are not folders, in C order, as cmake -E tar lists them.
inline std::vector<std::string> ArchiveMembers(const std::string& archive)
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
inline ReleaseFile FileNamed(const Target& target, const std::string& name)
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
inline std::vector<std::string> UnpackCommand(const ReleaseFile& file, const std::string& folder)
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
inline std::string Unpacked(const Target& target, const ReleaseFile& file, const ScratchFolder& scratch)
{
    const ChildResult unpack = RunChild(UnpackCommand(file, scratch.path()));
    if (unpack.ending != "exit 0") {
        throw std::runtime_error("cannot unpack " + file.name + ": " + unpack.ending);
    }
    const bool package = file.kind == "deb" || file.kind == "rpm";
    return scratch.path() + "/" + (package ? "usr" : target.names.archive_folder) + "/";
}

// The archive's one folder, unpacked into the scratch folder, with a slash at the end.
inline std::string UnpackedArchive(const Target& target, const ScratchFolder& scratch)
{
    return Unpacked(target, FileNamed(target, target.names.archive), scratch);
}

#endif
