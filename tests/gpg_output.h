// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_GPG_OUTPUT_H
#define SIGPROBE_TESTS_GPG_OUTPUT_H

// Readers of what gpg says of signatures, and of the key file the release command writes.

#include <regex>
#include <string>

// The fingerprint that the release command's key file reports: 40 hexadecimal digits alone on
// the line after the first, above the armoured key; "unreadable: FIRST LINES" where the file
// has another layout.
inline std::string ReportedFingerprint(const std::string& keyFile)
{
    std::smatch match;
    if (!std::regex_search(keyFile, match, std::regex("^[^\n]+\n([0-9A-F]{40})\n\n-----BEGIN PGP PUBLIC KEY BLOCK-----\n"))) {
        return "unreadable: " + keyFile.substr(0, keyFile.find("-----BEGIN"));
    }
    return match[1].str();
}

// What gpg --status-fd says of a signature: the verdict with the key's long id, and for a good
// one the signing key's fingerprint, e.g. "GOODSIG 6F746264BF0A746B VALIDSIG 7BD8...746B";
// "unreadable: OUTPUT" where it says none of that.
inline std::string SignatureVerdict(const std::string& status)
{
    std::string verdict;
    const std::regex line("(^|\n)\\[GNUPG:\\] (GOODSIG|BADSIG|ERRSIG|EXPSIG|EXPKEYSIG|REVKEYSIG|VALIDSIG) ([0-9A-F]+)");
    for (auto it = std::sregex_iterator(status.begin(), status.end(), line); it != std::sregex_iterator(); ++it) {
        verdict += (verdict.empty() ? "" : " ") + (*it)[2].str() + " " + (*it)[3].str();
    }
    return verdict.empty() ? "unreadable: " + status : verdict;
}

#endif
