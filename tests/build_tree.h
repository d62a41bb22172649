// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_BUILD_TREE_H
#define SIGPROBE_TESTS_BUILD_TREE_H

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "child_process.h"

// Where each preset leaves its files, where the release lands, and whether what a test reads
// is there and no older than the sources it comes from.

inline std::string Built(const std::string& preset, const std::string& file)
{
    return std::string(SIGPROBE_SOURCE_DIR) + "/build/" + preset + "/" + file;
}

// The tree in which the release command built a preset.
inline std::string ReleaseTree(const std::string& preset, const std::string& file)
{
    return std::string(SIGPROBE_SOURCE_DIR) + "/build/release/" + preset + "/" + file;
}

// Where the release command leaves the release files.
inline std::string Released(const std::string& file)
{
    return std::string(SIGPROBE_SOURCE_DIR) + "/dist/" + file;
}

inline bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// "" when the file is there and newer than every source it is made from, and otherwise one
// line that says what is wrong and what makes it anew.
inline std::string InputProblem(const std::string& path, const std::string& sources, const std::string& remedy)
{
    if (!Exists(path)) {
        return path + " is missing: " + remedy;
    }
    const ChildResult newer = RunChild({"sh", "-c", "cd \"$1\" && find " + sources + " -newer \"$0\" -print -quit", path,
                                        SIGPROBE_SOURCE_DIR});
    if (newer.ending != "exit 0") {
        return "cannot compare " + path + " with the sources: find ended with " + newer.ending;
    }
    if (!newer.stdoutBytes.empty()) {
        return path + " is older than " + newer.stdoutBytes.substr(0, newer.stdoutBytes.size() - 1) + ": " + remedy;
    }
    return "";
}

// The sources every release file is made from, as find's paths and tests: the pages for
// developers in doc/ go into no release file.
constexpr const char* ReleaseSources = "src cmake doc CMakeLists.txt CMakePresets.json LICENSE README.md ! -path 'doc/*.md'";

inline std::string ReleaseProblem(const std::string& file)
{
    return InputProblem(Released(file), ReleaseSources, "run tools/release.sh");
}

// The sources of the program and of its test double.
constexpr const char* ProgramSources = "src/main.cpp src/extended_signature.cpp src/extended_signature.h";
constexpr const char* FakeProgramSources = "src/main.cpp src/extended_signature.h tests/fake_extended_signature.cpp";

inline std::string BuildProblem(const std::string& path, const char* sources)
{
    return InputProblem(path, sources, "build the test driver, which builds every target");
}

// A file's bytes, or "" where it cannot be read.
inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the build tree, removed again when the test ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = SIGPROBE_TEST_BUILD_DIR "/scratch-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~ScratchFolder() { RunChild({"rm", "-rf", path_}); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Test names allow letters, digits and underscores only.
inline std::string TestNameOf(const std::string& preset)
{
    std::string name = preset;
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

#endif
