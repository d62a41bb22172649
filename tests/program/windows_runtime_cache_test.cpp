// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Which Windows runtime of a cache a run takes (tests/scripts/windows_runtime_cache.sh): the
// entry made from what the run names, word for word, with all it holds; a new, empty one where
// anything of that changed, the others left as they were; and nothing of an entry whose
// made-from says otherwise or is missing, which a run cut short leaves.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_table.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "text.h"

namespace {

// What a run names as its runtime's making, as tests/scripts/windows_runtime.sh writes it,
// and the same after the mirror published anew.
const std::string MadeFrom = "1111  windows_runtime.sh\n2222  windows_run.sh\nDebian trixie from http://mirror.example, InRelease aaaa";
const std::string MadeFromNewInRelease = "1111  windows_runtime.sh\n2222  windows_run.sh\nDebian trixie from http://mirror.example, InRelease bbbb";

// The files of a complete runtime entry.
const std::vector<std::string> CompleteEntry = {"made-from", "prefix-win32-winxp", "prefix-win32-winxp.made", "root",
                                                "root/usr"};

struct CacheCase : NamedCase<CacheCase> {
    // An earlier run's entry, for MadeFrom: its made-from says this, "" where it has none.
    bool earlier;
    std::string earlierSays;
    // What this run names.
    std::string asked;
    // Whether it takes the earlier entry, and what its entry then holds.
    bool takesEarlier;
    std::vector<std::string> holds;
};

const std::vector<CacheCase> CacheCases = {
    {"empty_cache", false, "", MadeFrom, false, {}},
    {"made_from_the_same", true, MadeFrom, MadeFrom, true, CompleteEntry},
    // The mirror published: another entry, made anew; the earlier one stays whole.
    {"new_inrelease", true, MadeFrom, MadeFromNewInRelease, false, {}},
    // One word apart under the same key, as a collision or a hand's edit would leave it.
    {"made_from_one_word_apart", true, MadeFrom + " ", MadeFrom, true, {}},
    // A run cut short before it wrote made-from.
    {"not_made_to_its_end", true, "", MadeFrom, true, {}},
};

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs runtime_cache_entry as tests/scripts/windows_runtime.sh does, printing the entry taken.
ChildResult TakeEntry(const std::string& cache, const std::string& madeFrom, const std::string& link)
{
    return RunChild({"bash", "-c",
                     "set -euo pipefail; source \"$1\"; runtime_cache_entry \"$2\" \"$3\" \"$4\"; printf '%s\\n' \"$entry\"",
                     "take", SIGPROBE_SOURCE_DIR "/tests/scripts/windows_runtime_cache.sh", cache, madeFrom, link});
}

class RuntimeCache : public testing::TestWithParam<CacheCase> {};

TEST_P(RuntimeCache, TakesOnlyAnEntryMadeFromWhatTheRunNames)
{
    const CacheCase& row = GetParam();
    const ScratchFolder folder;
    const std::string cache = folder.path() + "/cache";
    const std::string link = folder.path() + "/build/tests/windows";
    std::string earlier;
    if (row.earlier) {
        const ChildResult made = TakeEntry(cache, MadeFrom, folder.path() + "/other-checkout/windows");
        ASSERT_EQ(made.ending, "exit 0");
        earlier = Lines(made.stdoutBytes).at(0);
        std::filesystem::create_directories(earlier + "/root/usr");
        std::filesystem::create_directories(earlier + "/prefix-win32-winxp");
        std::ofstream(earlier + "/prefix-win32-winxp.made") << "Microsoft Windows 5.1.2600\n";
        if (!row.earlierSays.empty()) {
            std::ofstream(earlier + "/made-from") << row.earlierSays << "\n";
        }
    }

    const ChildResult taken = TakeEntry(cache, row.asked, link);

    ASSERT_EQ(taken.ending, "exit 0");
    const std::string entry = Lines(taken.stdoutBytes).at(0);
    EXPECT_EQ(std::filesystem::path(entry).parent_path(), std::filesystem::path(cache));
    EXPECT_EQ(entry == earlier, row.takesEarlier) << entry << " " << earlier;
    EXPECT_EQ(FilesBelow(entry), row.holds);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), std::filesystem::path(entry));
    if (row.earlier && !row.takesEarlier) {
        EXPECT_EQ(FilesBelow(earlier), CompleteEntry) << "an entry the run did not take changed";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsRuntime, RuntimeCache, testing::ValuesIn(CacheCases), CaseNames());

// A build folder's own runtime, or a link to another entry, gives way to the link.
TEST(WindowsRuntime, MakesTheBuildFolderALinkToTheEntry)
{
    const ScratchFolder folder;
    const std::string cache = folder.path() + "/cache";
    const std::string link = folder.path() + "/build/tests/windows";
    std::filesystem::create_directories(link + "/root");
    const ChildResult first = TakeEntry(cache, MadeFrom, link);
    ASSERT_EQ(first.ending, "exit 0");
    const ChildResult second = TakeEntry(cache, MadeFromNewInRelease, link);
    ASSERT_EQ(second.ending, "exit 0");
    EXPECT_NE(first.stdoutBytes, second.stdoutBytes);
    EXPECT_EQ(std::filesystem::read_symlink(link), std::filesystem::path(Lines(second.stdoutBytes).at(0)));
}

} // namespace
