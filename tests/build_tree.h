#ifndef SIGPROBE_TESTS_BUILD_TREE_H
#define SIGPROBE_TESTS_BUILD_TREE_H

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

// Where each preset leaves its files, and which presets this test build was told to check.

inline std::string Built(const std::string& preset, const std::string& file)
{
    return std::string(SIGPROBE_SOURCE_DIR) + "/build/" + preset + "/" + file;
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

inline bool IsEnabled(const std::string& preset)
{
    std::stringstream list(SIGPROBE_TEST_TARGETS);
    for (std::string name; std::getline(list, name, ',');) {
        if (name == preset) {
            return true;
        }
    }
    return false;
}

// The cases of a table whose preset this test build checks.
template <typename Case>
std::vector<Case> OfEnabledPresets(const std::vector<Case>& cases)
{
    std::vector<Case> enabled;
    for (const Case& testCase : cases) {
        if (IsEnabled(testCase.preset)) {
            enabled.push_back(testCase);
        }
    }
    return enabled;
}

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
