// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The README's scripts for Unix shells and Ansible, taken from it as people copy them, run
// against the real program on the expected processor, on a neighbour, and with the program
// missing: each case takes its own branch, and an error is never taken for a verdict. The
// scripts that ask every processor also meet a test double that answers by the processor it
// runs on. The cmd.exe scripts are readme_cmd_scripts_test.cpp's.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "commands.h"
#include "expected_report.h"
#include "host_processor.h"
#include "launcher.h"
#include "qemu_cpu.h"
#include "readme_blocks.h"
#include "scratch_folder.h"
#include "targets.h"
#include "text.h"

namespace {

TEST(ReadmeBlocks, AreTheBlocksPeopleRead)
{
    // Runs on every machine: the blocks the other tests run are the ones the README shows.
    EXPECT_EQ(ReadmeBlock("Use in scripts", "sh").substr(0, 9), "status=0\n");
    EXPECT_EQ(ReadmeBlock("Use in scripts", "bat").substr(0, 18), "sigprobe.exe >NUL\n");
    EXPECT_EQ(ReadmeBlock("What it prints", "sh"), "sigprobe | awk '/quarne/ { print $2 }'\n");
    // The example is the report on the expected processor, shown with a last line feed.
    EXPECT_EQ(ReadmeBlock("What it prints", "text"), ExpectedReport("60F81", "\n") + "\n");
    EXPECT_EQ(ReadmeBlock("Use in scripts", "cobol"), "");
    EXPECT_EQ(ReadmeBlock("No such heading", "sh"), "");
    EXPECT_EQ(LastLine("a\r\nb c\r\n"), "b c");
    EXPECT_EQ(LastLine("one"), "one");
}

// The README names the CMake the build requires: the version that the build and its presets
// ask for, so that a change to one of them fails here until the README follows.
TEST(ReadmeBuilding, NamesTheCMakeTheBuildRequires)
{
    const std::string readme = FileText(SIGPROBE_SOURCE_DIR "/README.md");
    const std::string building = readme.substr(std::min(readme.find("\n## Building\n"), readme.size()));
    std::smatch named;
    ASSERT_TRUE(std::regex_search(building, named, std::regex("CMake ([0-9]+)\\.([0-9]+) or later"))) << building;
    std::smatch required;
    const std::string lists = FileText(SIGPROBE_SOURCE_DIR "/CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(lists, required, std::regex("\ncmake_minimum_required\\(VERSION ([0-9]+)\\.([0-9]+)\\)")));
    EXPECT_EQ(named[1].str() + "." + named[2].str(), required[1].str() + "." + required[2].str());
    std::smatch presets;
    const std::string presetsText = FileText(SIGPROBE_SOURCE_DIR "/CMakePresets.json");
    ASSERT_TRUE(std::regex_search(presetsText, presets,
                                  std::regex("\"cmakeMinimumRequired\": \\{\\s*\"major\": ([0-9]+),\\s*\"minor\": ([0-9]+),")))
        << presetsText;
    EXPECT_EQ(named[1].str() + "." + named[2].str(), presets[1].str() + "." + presets[2].str());
    // make builds the presets: the README names it among what building needs.
    EXPECT_NE(building.find("apt-get install cmake make g++"), std::string::npos) << building;
}

// The emulated processor the program runs on; none where it is not there at all.
using ProgramCase = std::optional<Processor>;

const Processor Neighbour = Model105.signature;

// The host's build, through which the Linux scripts meet the program; none where
// SIGPROBE_TEST_TARGETS leaves it out.
std::optional<Target> HostBuild()
{
    return FirstTarget(IsHost);
}

constexpr const char* NoHostBuild = "the host's build is not among the targets this driver checks";

// A folder bin/ in the folder for PATH to find `sigprobe` in: the host's real program on the
// case's emulated processor, or nothing. tests/stand_in.sh runs it, with the command beside it.
std::string ProgramFolder(const std::string& folder, const Target& host, const ProgramCase& program)
{
    const std::filesystem::path bin = folder + "/bin";
    std::filesystem::create_directories(bin);
    if (program) {
        std::ofstream command(bin / "sigprobe.command");
        for (const std::string& argument : Command(OnProcessor(PlainRun(host), ProcessorProperties(*program)), Program(host))) {
            command << argument << "\n";
        }
        std::filesystem::copy_file(SIGPROBE_SOURCE_DIR "/tests/stand_in.sh", bin / "sigprobe");
        std::filesystem::permissions(bin / "sigprobe", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    }
    return bin;
}

// The first program of this name that a shell finds on the path, as `command -v` gives it;
// "" for none.
std::string FoundOnPath(const std::string& path, const std::string& name)
{
    for (const std::string& folder : Split(path, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        // A folder that cannot be read is passed over, as the shell does.
        std::error_code unreadable;
        if (std::filesystem::is_regular_file(candidate, unreadable) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// PATH with the case's program folder first, after checking that nothing else on it is called
// sigprobe: an installed one would stand in for the missing one.
std::string PathWith(const std::string& bin)
{
    const char* inherited = std::getenv("PATH");
    const std::string path = bin + ":" + (inherited != nullptr ? inherited : "/usr/bin:/bin");
    const std::string found = FoundOnPath(path, "sigprobe");
    const std::string expected = Exists(bin + "/sigprobe") ? bin + "/sigprobe" : "";
    if (found != expected) {
        throw std::runtime_error("PATH finds another sigprobe: " + found);
    }
    return path;
}

// ---------------------------------------------------------------------------------------
// The sh script, under sh and under bash -e: three branches, and the script goes on after a
// verdict and stops with a message on an error.

struct ShellCase : NamedCase<ShellCase> {
    std::vector<std::string> shell;
};

const std::vector<ShellCase> Shells = {
    {"sh", {"sh"}},
    {"sh_e", {"sh", "-e"}},
    {"bash_e", {"bash", "-e"}},
};

struct ShScriptCase : NamedCase<ShScriptCase> {
    ProgramCase program;
    std::string stdoutBytes;
    std::string lastErrorLine;
    std::string ending;
};

const std::vector<ShScriptCase> ShScriptCases = {
    {"expected_processor", ExpectedProcessor, "expected processor\nthe script went on\n", "", "exit 0"},
    {"model_105", Neighbour, "some other processor\nthe script went on\n", "", "exit 0"},
    {"missing", std::nullopt, "", "sigprobe did not run (status 127)", "exit 2"},
};

class ReadmeShScript : public testing::TestWithParam<std::tuple<ShellCase, ShScriptCase>> {};

TEST_P(ReadmeShScript, TakesItsOwnBranchForEachCase)
{
    const auto& [shell, scriptCase] = GetParam();
    const std::optional<Target> host = HostBuild();
    if (!host) {
        GTEST_SKIP() << NoHostBuild;
    }
    ASSERT_EQ(ProgramProblem(*host), "");
    const std::string script = ReadmeBlock("Use in scripts", "sh");
    ASSERT_NE(script, "") << "README.md has no sh block under \"## Use in scripts\"";
    const ScratchFolder folder;
    std::ofstream(folder.path() + "/verdict.sh") << script << "echo \"the script went on\"\n";
    const std::string path = PathWith(ProgramFolder(folder.path(), *host, scriptCase.program));

    const ScriptRun run = RunInFolder(folder.path(), Concat(Concat({"env", "PATH=" + path}, shell.shell), {"verdict.sh"}));
    EXPECT_EQ(run.result.stdoutBytes, scriptCase.stdoutBytes);
    EXPECT_EQ(LastLine(run.stderrBytes), scriptCase.lastErrorLine) << run.stderrBytes;
    EXPECT_EQ(run.result.ending, scriptCase.ending);
}

INSTANTIATE_TEST_SUITE_P(Shells, ReadmeShScript,
                         testing::Combine(testing::ValuesIn(Shells), testing::ValuesIn(ShScriptCases)), CaseNames());

// The value one-liner prints the value and nothing else.
struct ValueCase : NamedCase<ValueCase> {
    ProgramCase program;
    std::string stdoutBytes;
};

class ReadmeValueOneLiner : public testing::TestWithParam<ValueCase> {};

TEST_P(ReadmeValueOneLiner, PrintsTheValue)
{
    const ValueCase& valueCase = GetParam();
    const std::optional<Target> host = HostBuild();
    if (!host) {
        GTEST_SKIP() << NoHostBuild;
    }
    ASSERT_EQ(ProgramProblem(*host), "");
    const std::string oneLiner = ReadmeBlock("What it prints", "sh");
    ASSERT_NE(oneLiner, "") << "README.md has no sh block under \"## What it prints\"";
    const ScratchFolder folder;
    const std::string path = PathWith(ProgramFolder(folder.path(), *host, valueCase.program));
    const ScriptRun run = RunInFolder(folder.path(), {"env", "PATH=" + path, "sh", "-c", oneLiner});
    EXPECT_EQ(run.result.stdoutBytes, valueCase.stdoutBytes);
    EXPECT_EQ(run.stderrBytes, "");
    EXPECT_EQ(run.result.ending, "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Processors, ReadmeValueOneLiner,
                         testing::Values(ValueCase{"expected_processor", ExpectedProcessor, "60F81\n"},
                                         ValueCase{"model_105", Neighbour, "60F91\n"}),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// The every-processor scripts: one run pinned to each processor the caller may use, against
// the real program and against a test double that answers by the processor it runs on.

// Who answers as sigprobe on the script's PATH.
enum class Answerer {
    RealProgram, // on the row's emulated processor, or on this machine's own where it names none
    ByProcessor, // the test double, with the row's readings by processor
    Nobody,
};

// What the script finds as taskset.
enum class Pinner {
    Taskset,
    Missing,
    Processor1Offline, // tests/offline_processor_taskset.sh
};

struct EveryProcessorCase : NamedCase<EveryProcessorCase> {
    Answerer answerer;
    std::optional<Processor> emulated;
    std::string readings;
    // The processors the script may use (taskset -c); "" for this test's own.
    std::string allowed;
    Pinner pinner;
    // Where the script goes on, its last line shows the processors it may use then, as the
    // kernel lists them: the script never changes its caller's affinity.
    std::string stdoutBytes;
    std::string lastErrorLine;
    std::string ending;
};

const std::string AllExpected = "expected processor on every processor\n";

const std::vector<EveryProcessorCase> EveryProcessorCases = {
    {"expected_processor", Answerer::RealProgram, ExpectedProcessor, "", "0,1", Pinner::Taskset,
     AllExpected + "the script went on, on processors 0-1\n", "", "exit 0"},
    {"model_105", Answerer::RealProgram, Neighbour, "", "0,1", Pinner::Taskset,
     "processor 0: some other processor, 60F91\nprocessor 1: some other processor, 60F91\n"
     "the script went on, on processors 0-1\n",
     "", "exit 0"},
    // The expected bytes are made from this machine's processors, each read apart.
    {"this_machine", Answerer::RealProgram, std::nullopt, "", "", Pinner::Taskset, "", "", "exit 0"},
    {"all_expected", Answerer::ByProcessor, std::nullopt, "60F81,60F81", "0,1", Pinner::Taskset,
     AllExpected + "the script went on, on processors 0-1\n", "", "exit 0"},
    {"one_other", Answerer::ByProcessor, std::nullopt, "60F81,60F91", "0,1", Pinner::Taskset,
     "processor 1: some other processor, 60F91\nthe script went on, on processors 0-1\n", "", "exit 0"},
    {"one_did_not_run", Answerer::ByProcessor, std::nullopt, "60F81,abort", "0,1", Pinner::Taskset, "",
     "processor 1: sigprobe did not run (status 134)", "exit 2"},
    // Every processor is asked before the script stops.
    {"other_and_did_not_run", Answerer::ByProcessor, std::nullopt, "60F91,abort", "0,1", Pinner::Taskset,
     "processor 0: some other processor, 60F91\n", "processor 1: sigprobe did not run (status 134)", "exit 2"},
    // An affinity mask of one processor: the other is never asked.
    {"allowed_1_only", Answerer::ByProcessor, std::nullopt, "60F81,60F91", "1", Pinner::Taskset,
     "processor 1: some other processor, 60F91\nthe script went on, on processors 1\n", "", "exit 0"},
    {"allowed_0_only", Answerer::ByProcessor, std::nullopt, "60F81,60F91", "0", Pinner::Taskset,
     AllExpected + "the script went on, on processors 0\n", "", "exit 0"},
    // taskset's own failure ends with sigprobe's status for the expected processor.
    {"processor_1_offline", Answerer::ByProcessor, std::nullopt, "60F81,60F81", "0,1", Pinner::Processor1Offline, "",
     "processor 1: sigprobe did not run (status 1)", "exit 2"},
    {"missing", Answerer::Nobody, std::nullopt, "", "0,1", Pinner::Taskset, "",
     "processor 1: sigprobe did not run (status 127)", "exit 2"},
    {"without_taskset", Answerer::ByProcessor, std::nullopt, "60F81,60F81", "0,1", Pinner::Missing, "",
     "taskset is missing: install util-linux", "exit 2"},
};

// The rows name processors 0 and 1, so that every machine with two gives the same bytes.
bool MayUseProcessors0And1()
{
    const std::vector<int> allowed = AllowedProcessors();
    return std::count(allowed.begin(), allowed.end(), 0) == 1 && std::count(allowed.begin(), allowed.end(), 1) == 1;
}

constexpr const char* NotProcessors0And1 = "this test may not use both processor 0 and processor 1, which the rows name";

// A folder of links to every program on this PATH but one, first found first.
std::string PathWithout(const std::string& folder, const std::string& path, const std::string& left)
{
    std::filesystem::create_directories(folder);
    for (const std::string& searched : Split(path, ':')) {
        std::error_code unreadable;
        for (const auto& entry : std::filesystem::directory_iterator(searched.empty() ? "." : searched, unreadable)) {
            const std::string name = entry.path().filename();
            const std::string link = folder + "/" + name;
            std::error_code notAFile;
            if (name != left && !std::filesystem::exists(link) && entry.is_regular_file(notAFile)
                && access(entry.path().c_str(), X_OK) == 0) {
                std::filesystem::create_symlink(entry.path(), link);
            }
        }
    }
    return folder;
}

// The kernel's list of the processors this process may use, as /proc/PID/status shows it.
std::string AllowedProcessorsList()
{
    std::smatch listed;
    const std::string status = FileText("/proc/self/status");
    if (!std::regex_search(status, listed, std::regex("\nCpus_allowed_list:\t([0-9,-]+)\n"))) {
        throw std::runtime_error("no Cpus_allowed_list in /proc/self/status: " + status);
    }
    return listed[1].str();
}

// What the sh script says on this machine's own processors, each read here apart.
std::string ThisMachinesVerdict()
{
    std::string verdict;
    for (const int processor : AllowedProcessors()) {
        const std::uint32_t signature = HostExtendedSignatureOn(processor);
        if (ExpectedEnding(signature) != "exit 1") {
            verdict += "processor " + std::to_string(processor) + ": some other processor, " + UpperHex(signature) + "\n";
        }
    }
    return (verdict.empty() ? AllExpected : verdict) + "the script went on, on processors " + AllowedProcessorsList() + "\n";
}

// bin/ for the script's PATH: sigprobe as the row says, and taskset where it stands in.
std::string EveryProcessorBin(const std::string& folder, const Target& host, const EveryProcessorCase& row)
{
    const std::string bin = ProgramFolder(folder, host, row.answerer == Answerer::RealProgram ? row.emulated : std::nullopt);
    if (row.answerer == Answerer::RealProgram && !row.emulated) {
        std::filesystem::create_symlink(Program(host), bin + "/sigprobe");
    } else if (row.answerer == Answerer::ByProcessor) {
        std::filesystem::create_symlink(Built(host.preset, "tests/sigprobe_by_processor"), bin + "/sigprobe");
    }
    if (row.pinner == Pinner::Processor1Offline) {
        const char* inherited = std::getenv("PATH");
        const std::string taskset = FoundOnPath(inherited != nullptr ? inherited : "", "taskset");
        if (taskset.empty()) {
            throw std::runtime_error("taskset is not installed (Debian's package util-linux)");
        }
        std::filesystem::copy_file(SIGPROBE_SOURCE_DIR "/tests/offline_processor_taskset.sh", bin + "/taskset");
        std::filesystem::permissions(bin + "/taskset", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        std::filesystem::create_symlink(taskset, bin + "/taskset.real");
    }
    return bin;
}

// The row's script run: pinned as a whole to the row's processors, the double's readings in
// its environment, and PATH as the row says.
std::vector<std::string> EveryProcessorCommand(const std::string& folder, const std::string& bin,
                                               const EveryProcessorCase& row, const std::vector<std::string>& shell,
                                               const std::string& script)
{
    std::string path = PathWith(bin);
    if (row.pinner == Pinner::Missing) {
        path = bin + ":" + PathWithout(folder + "/without-taskset", path, "taskset");
    }
    std::vector<std::string> command = {"env", "PATH=" + path};
    if (row.answerer == Answerer::ByProcessor) {
        command.push_back("SIGPROBE_PROCESSOR_READINGS=" + row.readings);
    }
    command = Concat(Concat(command, shell), {script});
    return row.allowed.empty() ? command : Concat({"taskset", "-c", row.allowed}, command);
}

class ReadmeEveryProcessorShScript : public testing::TestWithParam<std::tuple<ShellCase, EveryProcessorCase>> {};

TEST_P(ReadmeEveryProcessorShScript, PinsOneRunToEachProcessorAndSaysWhichDiffered)
{
    const auto& [shell, row] = GetParam();
    const std::optional<Target> host = HostBuild();
    if (!host) {
        GTEST_SKIP() << NoHostBuild;
    }
    ASSERT_EQ(ProgramProblem(*host), "");
    ASSERT_EQ(BuildProblem(Built(host->preset, "tests/sigprobe_by_processor"), ByProcessorProgramSources), "");
    if (!row.allowed.empty() && !MayUseProcessors0And1()) {
        GTEST_SKIP() << NotProcessors0And1;
    }
    const std::string script = ReadmeBlock(EveryProcessorHeading, "sh");
    ASSERT_NE(script, "") << "README.md has no sh block under \"## " << EveryProcessorHeading << "\"";
    const ScratchFolder folder;
    std::ofstream(folder.path() + "/every-processor.sh")
        << script << "echo \"the script went on, on processors $(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)\"\n";
    const std::string bin = EveryProcessorBin(folder.path(), *host, row);

    const ScriptRun run
        = RunInFolder(folder.path(), EveryProcessorCommand(folder.path(), bin, row, shell.shell, "every-processor.sh"));
    const bool onThisMachine = row.answerer == Answerer::RealProgram && !row.emulated;
    EXPECT_EQ(run.result.stdoutBytes, onThisMachine ? ThisMachinesVerdict() : row.stdoutBytes);
    EXPECT_EQ(LastLine(run.stderrBytes), row.lastErrorLine) << run.stderrBytes;
    EXPECT_EQ(run.result.ending, row.ending);
}

INSTANTIATE_TEST_SUITE_P(Shells, ReadmeEveryProcessorShScript,
                         testing::Combine(testing::ValuesIn(Shells), testing::ValuesIn(EveryProcessorCases)),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// The Ansible tasks, run by ansible-playbook against this machine: the registered status and
// the value come out right, the task is neither failed nor changed on a verdict, and it fails
// when the program is missing.

// The counts of the play recap for localhost, or what was there instead.
std::string PlayRecap(const std::string& output)
{
    const std::regex recap("\nlocalhost +: ok=([0-9]+) +changed=([0-9]+) +unreachable=([0-9]+) +failed=([0-9]+) ");
    std::smatch match;
    if (!std::regex_search(output, match, recap)) {
        return "no play recap for localhost in: " + output;
    }
    return "ok=" + match[1].str() + " changed=" + match[2].str() + " unreachable=" + match[3].str()
           + " failed=" + match[4].str();
}

TEST(AnsibleRecapReader, ReadsTheCountsOrSaysWhatItFound)
{
    EXPECT_EQ(PlayRecap("PLAY RECAP ***\nlocalhost                  : ok=3    changed=0    unreachable=0    "
                        "failed=0    skipped=0\n"),
              "ok=3 changed=0 unreachable=0 failed=0");
    EXPECT_EQ(PlayRecap("PLAY RECAP\nlocalhost: 3 ok\n"), "no play recap for localhost in: PLAY RECAP\nlocalhost: 3 ok\n");
}

// A play against this machine that runs the README's tasks and then writes the report, a
// Jinja template over what they registered and set, to the file "report" beside it.
void WritePlay(const std::string& folder, const std::string& tasks, const std::string& report)
{
    std::ofstream(folder + "/readme-tasks.yml") << tasks;
    std::ofstream(folder + "/play.yml") << "- hosts: localhost\n"
                                           "  gather_facts: false\n"
                                           "  tasks:\n"
                                           "    - ansible.builtin.import_tasks: readme-tasks.yml\n"
                                           "    - ansible.builtin.copy:\n"
                                           "        dest: \"{{ playbook_dir }}/report\"\n"
                                           "        content: \""
                                        << report << "\\n\"\n"
                                                     "      changed_when: false\n";
    std::ofstream(folder + "/ansible.cfg") << "";
}

// ansible-playbook running that play with these variables set. Ansible's own files stay in
// the folder, and its settings are its defaults.
std::vector<std::string> PlayCommand(const std::string& folder, const std::vector<std::string>& environment)
{
    return Concat(Concat({"env", "HOME=" + folder, "ANSIBLE_CONFIG=" + folder + "/ansible.cfg", "ANSIBLE_NOCOLOR=1"},
                         environment),
                  {"ansible-playbook", "-c", "local", "-i", "localhost,", "play.yml"});
}

// Without it every case would fail on its output, far from the cause.
std::string AnsibleProblem()
{
    const char* inherited = std::getenv("PATH");
    return FoundOnPath(inherited != nullptr ? inherited : "", "ansible-playbook").empty()
               ? "ansible-playbook is not installed (Debian's package ansible-core; the test command installs it)"
               : "";
}

struct AnsibleCase : NamedCase<AnsibleCase> {
    ProgramCase program;
    // What the play's last task writes from the registered result and the facts set.
    std::string report;
    std::string recap;
    std::string ending;
};

const std::vector<AnsibleCase> AnsibleCases = {
    {"expected_processor", ExpectedProcessor, "rc=1 failed=False changed=False expected=True value=60F81\n",
     "ok=3 changed=0 unreachable=0 failed=0", "exit 0"},
    {"model_105", Neighbour, "rc=0 failed=False changed=False expected=False value=60F91\n",
     "ok=3 changed=0 unreachable=0 failed=0", "exit 0"},
    // The play stops at the failed task: nothing is reported.
    {"missing", std::nullopt, "", "ok=0 changed=0 unreachable=0 failed=1", "exit 2"},
};

class ReadmeAnsibleTasks : public testing::TestWithParam<AnsibleCase> {};

TEST_P(ReadmeAnsibleTasks, RegisterTheVerdictAndTheValue)
{
    const AnsibleCase& ansibleCase = GetParam();
    ASSERT_EQ(AnsibleProblem(), "");
    const std::optional<Target> host = HostBuild();
    if (!host) {
        GTEST_SKIP() << NoHostBuild;
    }
    ASSERT_EQ(ProgramProblem(*host), "");
    const std::string tasks = ReadmeBlock("Use in scripts", "yaml");
    ASSERT_NE(tasks, "") << "README.md has no yaml block under \"## Use in scripts\"";
    const ScratchFolder folder;
    WritePlay(folder.path(), tasks,
              "rc={{ probe.rc }} failed={{ probe.failed }} changed={{ probe.changed }}"
              " expected={{ expected_processor }} value={{ extended_signature }}");
    const std::string path = PathWith(ProgramFolder(folder.path(), *host, ansibleCase.program));

    const ScriptRun run = RunInFolder(folder.path(), PlayCommand(folder.path(), {"PATH=" + path}));
    EXPECT_EQ(FileText(folder.path() + "/report"), ansibleCase.report);
    EXPECT_EQ(PlayRecap(run.result.stdoutBytes), ansibleCase.recap);
    EXPECT_EQ(run.result.ending, ansibleCase.ending) << run.result.stdoutBytes << run.stderrBytes;
}

INSTANTIATE_TEST_SUITE_P(Processors, ReadmeAnsibleTasks, testing::ValuesIn(AnsibleCases), CaseNames());

// The Ansible tasks that run the every-processor sh script, saved as the README says, on the
// double that answers by processor.
struct AnsibleEveryProcessorCase : NamedCase<AnsibleEveryProcessorCase> {
    std::string readings;
    std::string report;
    std::string recap;
    std::string ending;
};

const std::vector<AnsibleEveryProcessorCase> AnsibleEveryProcessorCases = {
    {"all_expected", "60F81,60F81", "rc=0 failed=False expected=True\n", "ok=3 changed=0 unreachable=0 failed=0", "exit 0"},
    {"one_other", "60F81,60F91", "rc=0 failed=False expected=False\n", "ok=3 changed=0 unreachable=0 failed=0", "exit 0"},
    {"one_did_not_run", "60F81,abort", "", "ok=0 changed=0 unreachable=0 failed=1", "exit 2"},
};

class ReadmeAnsibleEveryProcessor : public testing::TestWithParam<AnsibleEveryProcessorCase> {};

TEST_P(ReadmeAnsibleEveryProcessor, RunsTheShScriptAndKeepsTheVerdict)
{
    const AnsibleEveryProcessorCase& row = GetParam();
    ASSERT_EQ(AnsibleProblem(), "");
    const std::optional<Target> host = HostBuild();
    if (!host) {
        GTEST_SKIP() << NoHostBuild;
    }
    ASSERT_EQ(BuildProblem(Built(host->preset, "tests/sigprobe_by_processor"), ByProcessorProgramSources), "");
    if (!MayUseProcessors0And1()) {
        GTEST_SKIP() << NotProcessors0And1;
    }
    const std::string script = ReadmeBlock(EveryProcessorHeading, "sh");
    const std::string tasks = ReadmeBlock(EveryProcessorHeading, "yaml");
    ASSERT_NE(tasks, "") << "README.md has no yaml block under \"## " << EveryProcessorHeading << "\"";
    const ScratchFolder folder;
    std::ofstream(folder.path() + "/every-processor.sh") << script;
    WritePlay(folder.path(), tasks,
              "rc={{ processors.rc }} failed={{ processors.failed }} expected={{ every_processor_expected }}");
    const std::string bin = folder.path() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(Built(host->preset, "tests/sigprobe_by_processor"), bin + "/sigprobe");

    // Both processors, whatever else this machine has.
    const ScriptRun run = RunInFolder(
        folder.path(),
        Concat({"taskset", "-c", "0,1"},
               PlayCommand(folder.path(), {"PATH=" + PathWith(bin), "SIGPROBE_PROCESSOR_READINGS=" + row.readings})));
    EXPECT_EQ(FileText(folder.path() + "/report"), row.report);
    EXPECT_EQ(PlayRecap(run.result.stdoutBytes), row.recap);
    EXPECT_EQ(run.result.ending, row.ending) << run.result.stdoutBytes << run.stderrBytes;
}

INSTANTIATE_TEST_SUITE_P(Processors, ReadmeAnsibleEveryProcessor, testing::ValuesIn(AnsibleEveryProcessorCases),
                         CaseNames());

} // namespace
