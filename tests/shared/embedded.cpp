// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The release builds' own words on what they link with, read once here: reading JSON is most
// of a file's compilation.
#include "embedded.h"

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

std::string ReleaseLinker(const Target& target)
{
    const std::string path = ReleaseTree(target.preset, "sigprobe-build.json");
    std::ifstream in(path);
    return in ? nlohmann::json::parse(in).value("linker", path + " names no linker") : path + " is missing";
}
