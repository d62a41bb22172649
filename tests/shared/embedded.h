// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_EMBEDDED_H
#define SIGPROBE_TESTS_EMBEDDED_H

// What the programs embed of other people's code, read from the link map of the release
// build, and from the notice the release files carry. What cannot be read of the linker's map
// or of dpkg-query's answers comes back as "unreadable (TOOL): ...", TOOL being the linker or
// dpkg-query as ToolVersion names it, in place of a library's source.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "build_tree.h"
#include "child_process.h"
#include "dpkg_output.h"
#include "targets.h"
#include "text.h"
#include "tool_version.h"

// The libraries of one Debian source package that a program took members from.
struct EmbeddedSource {
    std::string source;
    std::string version;
    std::string libraries; // their file names, sorted, separated by spaces
};

inline bool operator==(const EmbeddedSource& left, const EmbeddedSource& right)
{
    return left.source == right.source && left.version == right.version && left.libraries == right.libraries;
}

inline void PrintTo(const EmbeddedSource& embedded, std::ostream* out)
{
    *out << embedded.source << " " << embedded.version << " (" << embedded.libraries << ")";
}

// "SOURCE VERSION": the Debian source package of the installed package that owns the file;
// "unowned PATH" where dpkg knows no such package (dpkg-query fails), and "unreadable
// (DPKG-QUERY): ..." where it cannot read what dpkg-query says.
inline std::string SourcePackageOf(const std::string& path)
{
    const ChildResult owners = RunChild({"dpkg-query", "-S", path});
    if (owners.ending != "exit 0") {
        return "unowned " + path;
    }
    const std::string owner = DpkgOwner(owners.stdoutBytes, ToolVersion("dpkg-query"));
    if (owner.rfind("unreadable (", 0) == 0) {
        return owner;
    }
    const ChildResult facts = RunChild({"dpkg-query", "-W", "-f", "${source:Package} ${source:Version}", owner});
    return facts.ending == "exit 0" ? DpkgSourceFacts(facts.stdoutBytes, ToolVersion("dpkg-query")) : "unowned " + path;
}

// From the map that the linker (LINKER, named by what it says of its version) wrote: every
// archive the link took a member from, as link_map_archives in tools/tool_output.sh reads each
// linker's map, the Debian package that owns it and that package's source, sorted by source.
// A map the reader cannot read gives one entry whose source is what it says instead
// ("unreadable (LINKER): ..."); an archive whose source SourcePackageOf cannot give, one whose
// source is what it says instead ("unowned PATH", "unreadable (DPKG-QUERY): ...").
inline std::vector<EmbeddedSource> EmbeddedByLinkMap(const std::string& map, const std::string& linker)
{
    const ChildResult read = RunChild({"bash", "-c", "source \"$1\" && link_map_archives \"$2\" \"$3\"", "link_map_archives",
                                       SIGPROBE_SOURCE_DIR "/tools/tool_output.sh", linker, map},
                                      StdoutSink::Captured, StderrSink::WithStdout);
    if (read.ending != "exit 0") {
        std::string said = read.stdoutBytes;
        while (!said.empty() && said.back() == '\n') {
            said.pop_back();
        }
        return {{said, "", ""}};
    }
    std::map<std::string, std::pair<std::string, std::set<std::string>>> bySource;
    for (const std::string& archive : Split(read.stdoutBytes, '\n')) {
        if (archive.empty()) {
            continue;
        }
        const std::string facts = SourcePackageOf(std::filesystem::canonical(archive).string());
        const bool known = facts.rfind("unowned ", 0) != 0 && facts.rfind("unreadable (", 0) != 0;
        const std::size_t space = known ? facts.find(' ') : facts.size();
        auto& [version, libraries] = bySource[facts.substr(0, space)];
        version = known ? facts.substr(space + 1) : "";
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

// The linker that the release build of the target links with, as that build's description
// names it: what the linker says of its version where the compiler runs it with the build's
// flags.
std::string ReleaseLinker(const Target& target);

inline std::vector<EmbeddedSource> EmbeddedByRelease(const Target& target)
{
    return EmbeddedByLinkMap(ReleaseTree(target.preset, "sigprobe.map"), ReleaseLinker(target));
}

// The libraries a notice names, in a paragraph each, the list of files wrapped onto lines
// indented as its first:
//   TITLE, version VERSION
//     files:   LIBRARIES
//     licence: SPDX
//     source:  Debian source package SOURCE, version VERSION
inline std::vector<EmbeddedSource> EmbeddedByNotice(const std::string& notice)
{
    std::vector<EmbeddedSource> embedded;
    const std::regex paragraph("\n\n[^\n]+, version [^\n]+\n  files:   ([^\n]+(\n  [^ :\n][^:\n]*)*)\n  licence: [^\n]+\n"
                               "  source:  Debian source package ([^ ,\n]+), version ([^ \n]+)(?=\n|$)");
    for (auto it = std::sregex_iterator(notice.begin(), notice.end(), paragraph); it != std::sregex_iterator(); ++it) {
        embedded.push_back({(*it)[3].str(), (*it)[4].str(), std::regex_replace((*it)[1].str(), std::regex("\n  "), " ")});
    }
    std::sort(embedded.begin(), embedded.end(),
              [](const EmbeddedSource& left, const EmbeddedSource& right) { return left.source < right.source; });
    return embedded;
}

#endif
