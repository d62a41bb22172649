// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_THIS_MACHINE_PROCESSORS_H
#define SIGPROBE_TESTS_THIS_MACHINE_PROCESSORS_H

// This machine's own processors, read here independently of the program.

#include <cpuid.h>
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The extended signature of the processor that executes this call.
inline std::uint32_t ThisMachineExtendedSignature()
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(0x80000001U, eax, ebx, ecx, edx);
    return eax;
}

// The processors this process may use, in the kernel's order.
inline std::vector<int> AllowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        throw std::runtime_error("sched_getaffinity failed");
    }
    std::vector<int> processors;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            processors.push_back(processor);
        }
    }
    return processors;
}

// The extended signature of this processor, read on a thread of its own pinned to it, so
// that this process's own affinity stays as it is.
inline std::uint32_t ThisMachineExtendedSignatureOn(int processor)
{
    std::uint32_t signature = 0;
    int pinning = 0;
    std::thread reader([&] {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(processor, &only);
        pinning = pthread_setaffinity_np(pthread_self(), sizeof only, &only);
        signature = pinning == 0 ? ThisMachineExtendedSignature() : 0;
    });
    reader.join();
    if (pinning != 0) {
        throw std::runtime_error("cannot pin a thread to processor " + std::to_string(processor));
    }
    return signature;
}

#endif
