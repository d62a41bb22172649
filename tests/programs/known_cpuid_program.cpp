// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The known-CPUID program: a program whose CPUID executions the tests know in advance, for the
// tracers to report: leaf 0 subleaf 0 in main, then leaf 7 subleaf 1 and leaf 0x80000000
// subleaf 2 in a function of its own. With the argument "signal" it then sends itself SIGUSR1,
// which the tracer must not take for a step, with "process" it starts a process that the
// tracer would not watch, and with "answers" it also prints the four registers each CPUID gave
// it, for a tracer that answers in the processor's place to be held to the processor.
#include <cpuid.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

// Its own symbol, apart from main's, so that the tests can name one function and not the other.
__attribute__((noinline)) unsigned TwoMoreLeaves(unsigned* answers)
{
    __cpuid_count(0x7U, 0x1U, answers[0], answers[1], answers[2], answers[3]);
    __cpuid_count(0x80000000U, 0x2U, answers[4], answers[5], answers[6], answers[7]);
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i) {
        sum ^= answers[i];
    }
    return sum;
}

int main(int argc, char** argv)
{
    unsigned answers[12] = {};
    __cpuid_count(0x0U, 0x0U, answers[0], answers[1], answers[2], answers[3]);
    // The answers vary from processor to processor; only their use keeps the instructions.
    volatile unsigned sink = answers[0] ^ answers[1] ^ answers[2] ^ answers[3] ^ TwoMoreLeaves(answers + 4);
    static_cast<void>(sink);
    if (argc > 1 && std::strcmp(argv[1], "signal") == 0) {
        std::signal(SIGUSR1, SIG_IGN);
        std::raise(SIGUSR1);
    }
    if (argc > 1 && std::strcmp(argv[1], "process") == 0) {
        const pid_t started = fork();
        if (started == 0) {
            _exit(0);
        }
        waitpid(started, nullptr, 0);
    }
    std::fputs("three leaves\n\tread", stdout);
    if (argc > 1 && std::strcmp(argv[1], "answers") == 0) {
        for (int i = 0; i < 12; i += 4) {
            std::printf("\n%08x %08x %08x %08x", answers[i], answers[i + 1], answers[i + 2], answers[i + 3]);
        }
    }
    return 3;
}
