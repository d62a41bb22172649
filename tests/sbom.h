// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_SBOM_H
#define SIGPROBE_TESTS_SBOM_H

// The release's bill of materials, checked against the folder it describes.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_tree.h"
#include "child_process.h"
#include "targets.h"
#include "text.h"

// A file's SHA-256 in hex as sha256sum gives it, or "unreadable: OUTPUT".
inline std::string Sha256(const std::string& path)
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
inline std::vector<std::string> SbomProblems(const std::string& sbom, const std::string& dist)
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
        if (file != ReleaseOwnFile("sums") && file != ReleaseOwnFile("signature") && file != ReleaseOwnFile("sbom") && named.count(file) == 0) {
            problems.push_back(file + ": not in the document");
        }
    }
    return problems;
}

// The relationships of that type in an SPDX document, in C order, one row each: the file name
// of the element they start from, then the given fields of the element they lead to, separated
// by tabs; those that lead to the element LEFT_OUT are left out. One row "unreadable: HOW"
// where jq cannot read the document.
inline std::vector<std::string> SbomRelationships(const std::string& sbom, const std::string& type,
                                                  const std::vector<std::string>& relatedFields,
                                                  const std::string& leftOut = "")
{
    std::string fields;
    for (const std::string& field : relatedFields) {
        fields += ", $by[.relatedSpdxElement]." + field;
    }
    const ChildResult related = RunChild(
        {"jq", "-r", "--arg", "type", type, "--arg", "left_out", leftOut,
         "(.packages | map({(.SPDXID): .}) | add) as $by | .relationships[] | select(.relationshipType == $type "
         "and .relatedSpdxElement != $left_out) | [$by[.spdxElementId].packageFileName" + fields + "] | @tsv",
         sbom});
    if (related.ending != "exit 0") {
        return {"unreadable: jq " + related.ending};
    }
    std::vector<std::string> rows = Lines(related.stdoutBytes);
    std::sort(rows.begin(), rows.end());
    return rows;
}

#endif
