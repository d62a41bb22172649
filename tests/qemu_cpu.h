// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
#ifndef SIGPROBE_TESTS_QEMU_CPU_H
#define SIGPROBE_TESTS_QEMU_CPU_H

// How qemu is told which processor to show a program: the emulator and processor model for a
// target, and the -cpu properties that choose a family, model and stepping.

#include <string>

#include "expected_report.h"
#include "targets.h"

// qemu-user for a Linux target's processor, as its build names it; Windows programs get
// theirs in the Windows runtime (launcher.h).
inline std::string Emulator(const Target& target)
{
    return target.qemuUser;
}

inline std::string CpuModel(const Target& target)
{
    return target.qemuCpu;
}

inline std::string ProcessorProperties(unsigned family, unsigned model, unsigned stepping)
{
    return ",family=" + std::to_string(family) + ",model=" + std::to_string(model)
           + ",stepping=" + std::to_string(stepping);
}

inline std::string ProcessorProperties(const Processor& processor)
{
    return ProcessorProperties(processor.family, processor.model, processor.stepping);
}

#endif
