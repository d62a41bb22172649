// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_OSSLSIGNCODE_OUTPUT_H
#define SIGPROBE_TESTS_OSSLSIGNCODE_OUTPUT_H

// A reader of what osslsigncode verify says of a program's Authenticode signature.

#include <regex>
#include <stdexcept>
#include <string>

// The subject of the certificate that made the program's primary signature, as osslsigncode
// verify prints it ("/CN=The sigprobe developers"), in the layout of osslsigncode 2.5: under
// "Signer's certificate:", the line "Subject: " of "Signer #0". Throws, naming osslsigncode's
// version as its --version line gives it, where the output has another layout.
inline std::string SignerSubject(const std::string& output, const std::string& osslsigncodeVersion)
{
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("\nSigner's certificate:\n\tSigner #0:\n\t\tSubject: ([^\n]+)\n"))) {
        throw std::runtime_error(osslsigncodeVersion + " printed no signer's subject in the layout of osslsigncode 2.5: "
                                 + output);
    }
    return match[1].str();
}

#endif
