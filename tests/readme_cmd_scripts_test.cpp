// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The README's cmd.exe scripts under Wine's cmd, taken from it as people copy them, run against
// the real exe on the expected processor and a neighbour, against the test double, and with
// the exe missing; and the double-click script of the Windows zips.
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

// ---------------------------------------------------------------------------------------
// The cmd.exe script under Wine's cmd, in a batch file beside sigprobe.exe.

std::vector<ProgramRun> WindowsRuns()
{
    return Runs(IsWindows);
}

// cmd's status when it cannot find a program; Wine ends with its low byte, as a Linux exit
// status can hold no more.
constexpr int CmdNotFoundStatus = 9009;
const std::string CmdNotFoundEnding = "exit " + std::to_string(CmdNotFoundStatus % 256);

struct CmdScriptCase : NamedCase<CmdScriptCase> {
    // The real exe on this processor, the test double fed these readings, or no exe at all.
    std::optional<Processor> onProcessor;
    std::string fakeReadings;
    std::string stdoutBytes;
    std::string lastErrorLine;
    std::string ending;
};

const std::vector<CmdScriptCase> CmdScriptCases = {
    {"expected_processor", ExpectedProcessor, "", "expected processor\r\n", "", "exit 1"},
    {"model_105", Model105.signature, "", "some other processor\r\n", "", "exit 0"},
    // The program's own main fed those readings: the branches reached through the test double too.
    {"expected_reading", std::nullopt, "60F81,60F81", "expected processor\r\n", "", "exit 1"},
    {"other_reading", std::nullopt, "60F91,60F91", "some other processor\r\n", "", "exit 0"},
    {"missing", std::nullopt, "", "", "sigprobe did not run: status 9009", CmdNotFoundEnding},
};

class ReadmeCmdScript : public testing::TestWithParam<std::tuple<ProgramRun, CmdScriptCase>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReadmeCmdScript);

TEST_P(ReadmeCmdScript, TakesItsOwnBranchForEachCase)
{
    const auto& [plainRun, scriptCase] = GetParam();
    const Target& target = plainRun.target;
    ASSERT_EQ(RuntimeProblem(plainRun), "");
    const std::string script = ReadmeBlock("Use in scripts", "bat");
    ASSERT_NE(script, "") << "README.md has no bat block under \"## Use in scripts\"";
    const ScratchFolder folder;
    std::ofstream(folder.path() + "/verdict.bat", std::ios::binary) << WithLineEnd(script, "\r\n");

    std::vector<std::string> launcher = Launcher(plainRun);
    if (scriptCase.onProcessor) {
        launcher = Launcher(OnProcessor(plainRun, ProcessorProperties(*scriptCase.onProcessor)));
        ASSERT_EQ(ProgramProblem(target), "");
        std::filesystem::copy_file(Program(target), folder.path() + "/sigprobe.exe");
    } else if (!scriptCase.fakeReadings.empty()) {
        ASSERT_EQ(FakeProgramProblem(target), "");
        std::filesystem::copy_file(FakeProgram(target), folder.path() + "/sigprobe.exe");
        launcher = Concat({"env", "SIGPROBE_FAKE_READINGS=" + scriptCase.fakeReadings}, launcher);
    }
    // /q: the batch file's commands are not echoed, so the output is what the branch printed;
    // echo leaves ERRORLEVEL alone, so cmd ends with the program's status.
    const ScriptRun run = RunInFolder(folder.path(), Concat(launcher, {"cmd", "/q", "/c", "verdict.bat"}));
    EXPECT_EQ(run.result.stdoutBytes, scriptCase.stdoutBytes);
    EXPECT_EQ(LastLine(run.stderrBytes), scriptCase.lastErrorLine) << run.stderrBytes;
    EXPECT_EQ(run.result.ending, scriptCase.ending);
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, ReadmeCmdScript,
                         testing::Combine(testing::ValuesIn(WindowsRuns()), testing::ValuesIn(CmdScriptCases)),
                         CaseNames());

// The every-processor cmd.exe script under Wine's cmd, as every-processor.cmd beside
// sigprobe.exe. Wine's start takes /affinity and ignores it, so every run here lands where
// Wine puts it: the rows hold the verdicts, the report read from the file, the statuses and
// start's own failure, on each processor that Wine counts.
struct CmdEveryProcessorCase : NamedCase<CmdEveryProcessorCase> {
    // The real exe on this processor, or no exe at all.
    std::optional<Processor> onProcessor;
    // What the script writes for each processor, "@" standing for the processor's number,
    // and once at the end.
    std::string eachStdout;
    std::string eachStderr;
    std::string endStdout;
    std::string ending;
};

const std::vector<CmdEveryProcessorCase> CmdEveryProcessorCases = {
    {"expected_processor", ExpectedProcessor, "", "", "expected processor on every processor\r\n", "exit 0"},
    {"model_105", Model105.signature, "processor @: some other processor, 60F91\r\n", "", "", "exit 0"},
    // Wine's start ends with status 1 where it cannot start the program, and writes why to
    // the report's file: that is no report.
    {"missing", std::nullopt, "", "processor @: sigprobe did not run: status 1 and no report\r\n", "", "exit 2"},
};

// Wine's count of processors, as the line put before the script shows it; the rest of the
// output after it.
std::pair<int, std::string> WineProcessorCount(const std::string& output)
{
    std::smatch counted;
    if (!std::regex_search(output, counted, std::regex("^Wine counts ([0-9]+) processors\r\n"))) {
        throw std::runtime_error("no count of processors before the script's output: " + output);
    }
    return {std::stoi(counted[1].str()), counted.suffix().str()};
}

// The text for each processor of the count, with its number for "@".
std::string ForEachProcessor(const std::string& text, int count)
{
    std::string all;
    for (int processor = 0; processor < count; ++processor) {
        all += std::regex_replace(text, std::regex("@"), std::to_string(processor));
    }
    return all;
}

class ReadmeEveryProcessorCmdScript : public testing::TestWithParam<std::tuple<ProgramRun, CmdEveryProcessorCase>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReadmeEveryProcessorCmdScript);

TEST_P(ReadmeEveryProcessorCmdScript, AsksEachProcessorWindowsCounts)
{
    const auto& [plainRun, row] = GetParam();
    const Target& target = plainRun.target;
    ASSERT_EQ(RuntimeProblem(plainRun), "");
    const std::string script = ReadmeBlock(EveryProcessorHeading, "bat");
    ASSERT_NE(script, "") << "README.md has no bat block under \"## " << EveryProcessorHeading << "\"";
    const ScratchFolder folder;
    std::ofstream(folder.path() + "/every-processor.cmd", std::ios::binary)
        << WithLineEnd("@echo Wine counts %NUMBER_OF_PROCESSORS% processors\n" + script, "\r\n");
    std::vector<std::string> launcher = Launcher(plainRun);
    if (row.onProcessor) {
        launcher = Launcher(OnProcessor(plainRun, ProcessorProperties(*row.onProcessor)));
        ASSERT_EQ(ProgramProblem(target), "");
        std::filesystem::copy_file(Program(target), folder.path() + "/sigprobe.exe");
    }
    const ScriptRun run = RunInFolder(folder.path(), Concat(launcher, {"cmd", "/q", "/c", "every-processor.cmd"}));
    const auto [count, output] = WineProcessorCount(run.result.stdoutBytes);
    EXPECT_GE(count, 1);
    EXPECT_EQ(output, ForEachProcessor(row.eachStdout, count) + row.endStdout);
    EXPECT_EQ(run.stderrBytes, ForEachProcessor(row.eachStderr, count));
    EXPECT_EQ(run.result.ending, row.ending);
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, ReadmeEveryProcessorCmdScript,
                         testing::Combine(testing::ValuesIn(WindowsRuns()), testing::ValuesIn(CmdEveryProcessorCases)),
                         CaseNames());

// ---------------------------------------------------------------------------------------
// sigprobe-pause.cmd, double-clicked: the report, what the status means, and a wait for a key.
// Explorer starts it with another working folder than its own, as here.

struct PauseCase : NamedCase<PauseCase> {
    std::string fakeReadings; // empty: no sigprobe.exe beside the script
    std::string stdoutBytes;
};

const std::string PauseEnd = "\r\nPress any key to close this window.\r\n";

const std::vector<PauseCase> PauseCases = {
    {"expected_processor", "60F81,60F81",
     ExpectedReport("60F81", "\r\n") + "\r\n\r\nStatus 1: this is the expected processor.\r\n" + PauseEnd},
    {"other_processor", "60F91,60F91",
     ExpectedReport("60F91", "\r\n") + "\r\n\r\nStatus 0: this is some other processor.\r\n" + PauseEnd},
    {"missing", "", "\r\n\r\nStatus 9009: sigprobe.exe did not run.\r\n" + PauseEnd},
};

class PauseScript : public testing::TestWithParam<std::tuple<ProgramRun, PauseCase>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PauseScript);

TEST_P(PauseScript, ShowsTheReportAndTheVerdictAndWaitsForAKey)
{
    const auto& [plainRun, pauseCase] = GetParam();
    const Target& target = plainRun.target;
    ASSERT_EQ(RuntimeProblem(plainRun), "");
    const std::string pauseScript = Built(target.preset, "sigprobe-pause.cmd");
    ASSERT_EQ(BuildProblem(pauseScript, "src/sigprobe-pause.cmd"), "");
    const ScratchFolder folder;
    const std::string unpacked = folder.path() + "/sigprobe folder";
    std::filesystem::create_directories(unpacked);
    std::filesystem::create_directories(folder.path() + "/elsewhere");
    std::filesystem::copy_file(pauseScript, unpacked + "/sigprobe-pause.cmd");
    std::vector<std::string> launcher = Launcher(plainRun);
    if (!pauseCase.fakeReadings.empty()) {
        ASSERT_EQ(FakeProgramProblem(target), "");
        std::filesystem::copy_file(FakeProgram(target), unpacked + "/sigprobe.exe");
        launcher = Concat({"env", "SIGPROBE_FAKE_READINGS=" + pauseCase.fakeReadings}, launcher);
    }
    // Wine's drive Z: is the Unix root.
    std::string windowsPath = "Z:" + unpacked + "/sigprobe-pause.cmd";
    for (char& c : windowsPath) {
        c = c == '/' ? '\\' : c;
    }
    const ScriptRun run = RunInFolder(folder.path() + "/elsewhere", Concat(launcher, {"cmd", "/c", windowsPath}), "x");
    EXPECT_EQ(run.result.stdoutBytes, pauseCase.stdoutBytes);
    EXPECT_EQ(run.result.ending, "exit 0");
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, PauseScript,
                         testing::Combine(testing::ValuesIn(WindowsRuns()), testing::ValuesIn(PauseCases)),
                         CaseNames());

} // namespace
