// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The ptrace tracer: stops a program at each CPUID it executes and notes those of its own code.
// Stepping every instruction costs a stop each, some hundred thousand for a dynamic program's
// start-up; where the kernel faults CPUID for a process (ARCH_SET_CPUID), the program runs
// freely and stops only at its CPUIDs, which the tracer then executes for it.
#include "cpuid_trace.h"
#include "text.h"

#if !defined(__x86_64__)
#error "the tracer reads its children's registers in the x86-64 layout"
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <asm/prctl.h>
#include <cpuid.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const CpuidExecution& execution, std::ostream* out)
{
    *out << std::hex << std::showbase << "{leaf " << execution.leaf << ", subleaf " << execution.subleaf << "}"
         << std::dec << std::noshowbase;
}

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

[[noreturn]] void FailSystem(const std::string& what)
{
    Fail(what + ": " + std::strerror(errno));
}

// Why a stopped child stopped, for a message.
std::string DescribeStop(int waitStatus)
{
    const int event = waitStatus >> 16;
    if (event != 0) {
        return "ptrace event " + std::to_string(event);
    }
    return "signal " + std::to_string(WSTOPSIG(waitStatus));
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            FailSystem("waitpid");
        }
    }
    return status;
}

// Only async-signal-safe calls between fork and exec. The child stops before exec, so that the
// tracer can ask to hear of the exec, and execs only a path, never a PATH lookup.
[[noreturn]] void StartTraced(const std::vector<char*>& args, int output, int errors)
{
    std::signal(SIGPIPE, SIG_DFL);
    if (dup2(output, STDOUT_FILENO) < 0 || dup2(errors, STDERR_FILENO) < 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0
        || raise(SIGSTOP) != 0) {
        _exit(126);
    }
    execv(args[0], args.data());
    _exit(127);
}

long PeekWord(pid_t child, std::uint64_t word, std::uint64_t address)
{
    errno = 0;
    const long value = ptrace(PTRACE_PEEKTEXT, child, word, nullptr);
    if (errno != 0) {
        FailSystem("cannot read the instruction at " + std::to_string(address));
    }
    return value;
}

unsigned char ByteOf(long value, std::uint64_t index)
{
    return static_cast<unsigned char>(static_cast<unsigned long>(value) >> (8U * index));
}

// The two bytes at address, read in aligned words, so that an instruction at the very end of a
// mapping is read without touching the page after it.
bool IsCpuidAt(pid_t child, std::uint64_t address)
{
    const std::uint64_t word = address & ~std::uint64_t{7};
    const long first = PeekWord(child, word, address);
    const std::uint64_t index = address - word;
    if (ByteOf(first, index) != 0x0F) {
        return false;
    }
    if (index < 7) {
        return ByteOf(first, index + 1) == 0xA2;
    }
    return ByteOf(PeekWord(child, word + 8, address), 0) == 0xA2;
}

// A step ends in the debug exception's SIGTRAP, which kernels mark TRAP_TRACE or, as x86 ones
// do for a step the tracer asked for, TRAP_BRKPT (no breakpoint is ever set here). An int3 or a
// SIGTRAP sent by someone carries another code.
bool IsStep(pid_t child, int status)
{
    siginfo_t info{};
    return WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP && (status >> 16) == 0
           && ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0
           && (info.si_code == TRAP_TRACE || info.si_code == TRAP_BRKPT);
}

// With CPUID faulting on, a CPUID is a general protection fault, which the kernel hands on as
// SIGSEGV from itself; a SIGSEGV of any other kind, or one sent, stops at other code.
bool IsFaultedCpuid(pid_t child, int status, std::uint64_t address)
{
    siginfo_t info{};
    return WIFSTOPPED(status) && WSTOPSIG(status) == SIGSEGV && (status >> 16) == 0
           && ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0 && info.si_code == SI_KERNEL
           && IsCpuidAt(child, address);
}

// Has the kernel fault every CPUID of the stopped child from now on: arch_prctl(ARCH_SET_CPUID, 0),
// which acts on the calling thread only, made by the child itself, from a syscall instruction
// put where it stands for one step; its code and registers are then as they were. Returns the
// call's result: 0, or the negated errno.
long FaultCpuidIn(pid_t child, const std::string& program)
{
    user_regs_struct saved{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &saved) != 0) {
        FailSystem("cannot read the registers of " + program);
    }
    // The instruction's two bytes in one or two aligned words, as IsCpuidAt reads them.
    const std::uint64_t word = saved.rip & ~std::uint64_t{7};
    const std::uint64_t index = saved.rip - word;
    const std::vector<std::uint64_t> words = index < 7 ? std::vector<std::uint64_t>{word} : std::vector<std::uint64_t>{word, word + 8};
    std::vector<long> original;
    for (const std::uint64_t at : words) {
        original.push_back(PeekWord(child, at, saved.rip));
    }
    const auto poke = [&](const std::vector<long>& values) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (ptrace(PTRACE_POKETEXT, child, words[i], values[i]) != 0) {
                FailSystem("cannot write the instruction at " + std::to_string(saved.rip) + " of " + program);
            }
        }
    };
    std::vector<long> withSyscall = original;
    const unsigned long syscallBytes[2] = {0x0F, 0x05};
    for (std::uint64_t i = 0; i < 2; ++i) {
        const std::uint64_t at = index + i;
        const unsigned long shift = 8U * (at % 8);
        const unsigned long value = static_cast<unsigned long>(withSyscall[at / 8]);
        withSyscall[at / 8] = static_cast<long>((value & ~(0xFFUL << shift)) | (syscallBytes[i] << shift));
    }
    user_regs_struct call = saved;
    call.rax = SYS_arch_prctl;
    call.rdi = ARCH_SET_CPUID;
    call.rsi = 0;
    poke(withSyscall);
    if (ptrace(PTRACE_SETREGS, child, nullptr, &call) != 0 || ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) {
        FailSystem("cannot have " + program + " ask for CPUID faulting");
    }
    const int status = WaitFor(child);
    if (!IsStep(child, status)) {
        Fail(program + " stopped for " + DescribeStop(status) + " while it asked for CPUID faulting");
    }
    user_regs_struct after{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &after) != 0) {
        FailSystem("cannot read the registers of " + program);
    }
    poke(original);
    if (ptrace(PTRACE_SETREGS, child, nullptr, &saved) != 0) {
        FailSystem("cannot set the registers of " + program);
    }
    return static_cast<long>(after.rax);
}

// Executes for the child the CPUID it stands at, as the processor would have: the leaf and
// subleaf from its EAX and ECX, the four results zero-extended into its registers, and on past
// the instruction's two bytes.
void ExecuteCpuidFor(pid_t child, user_regs_struct registers, const std::string& program)
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid_count(static_cast<unsigned int>(registers.rax), static_cast<unsigned int>(registers.rcx), eax, ebx, ecx, edx);
    registers.rax = eax;
    registers.rbx = ebx;
    registers.rcx = ecx;
    registers.rdx = edx;
    registers.rip += 2;
    if (ptrace(PTRACE_SETREGS, child, nullptr, &registers) != 0) {
        FailSystem("cannot set the registers of " + program);
    }
}

std::string ReadOutput(int output)
{
    std::string bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(output, buffer, sizeof buffer, at);
        if (got < 0) {
            FailSystem("cannot read the traced program's output back");
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// A process or thread that the child just started is traced too, and stopped: it goes with the
// child instead of waiting for the tracer's own end.
void EndNewcomer(pid_t child, int waitStatus)
{
    const int event = waitStatus >> 16;
    unsigned long newcomer = 0;
    if ((event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE)
        && ptrace(PTRACE_GETEVENTMSG, child, nullptr, &newcomer) == 0) {
        kill(static_cast<pid_t>(newcomer), SIGKILL);
        waitpid(static_cast<pid_t>(newcomer), nullptr, __WALL);
    }
}

// From the exec on to the end: one instruction at a time, or, once the first has been stepped,
// from CPUID to CPUID where the mode is faulting.
TracedRun Follow(pid_t child, const std::string& program, const std::string& path, const ProgramCode& code,
                 TraceMode mode)
{
    std::ifstream mapsFile("/proc/" + std::to_string(child) + "/maps");
    const std::string maps{std::istreambuf_iterator<char>(mapsFile), std::istreambuf_iterator<char>()};
    const std::uint64_t bias = code.relocatable ? MappingStart(maps, path) - code.linkedBase : 0;
    std::vector<CodeRange> own;
    for (const OwnFunction& function : code.functions) {
        for (const CodeRange& range : function.ranges) {
            own.push_back({range.begin + bias, range.end + bias});
        }
    }

    TracedRun traced;
    const auto note = [&](const user_regs_struct& registers) {
        bool inOwnCode = false;
        for (const CodeRange& range : own) {
            inOwnCode = inOwnCode || (registers.rip >= range.begin && registers.rip < range.end);
        }
        if (inOwnCode) {
            traced.own.push_back({static_cast<std::uint32_t>(registers.rax), static_cast<std::uint32_t>(registers.rcx)});
        } else {
            ++traced.elsewhere;
        }
    };
    const auto readRegisters = [&] {
        user_regs_struct registers{};
        if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0) {
            FailSystem("cannot read the registers of " + program);
        }
        return registers;
    };
    const auto ended = [&](int status) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            traced.run.ending.status = DescribeEnding(status);
            return true;
        }
        return false;
    };

    // Stepping: every mode steps the first instruction, after which faulting mode has the
    // kernel fault CPUID and goes on below.
    for (;;) {
        const user_regs_struct registers = readRegisters();
        if (IsCpuidAt(child, registers.rip)) {
            note(registers);
        }
        if (ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) {
            FailSystem("cannot step " + program);
        }
        const int status = WaitFor(child);
        if (ended(status)) {
            return traced;
        }
        if (!IsStep(child, status)) {
            EndNewcomer(child, status);
            Fail(program + " stopped for " + DescribeStop(status) + ", not for a single step");
        }
        if (mode == TraceMode::Faulting) {
            break;
        }
    }
    const long result = FaultCpuidIn(child, program);
    if (result != 0) {
        Fail("the kernel does not fault CPUID for " + program + ": arch_prctl(ARCH_SET_CPUID, 0) said "
             + std::strerror(static_cast<int>(-result)));
    }
    // Faulting: from CPUID to CPUID, each executed for the child.
    for (;;) {
        if (ptrace(PTRACE_CONT, child, nullptr, nullptr) != 0) {
            FailSystem("cannot continue " + program);
        }
        const int status = WaitFor(child);
        if (ended(status)) {
            return traced;
        }
        const user_regs_struct registers = readRegisters();
        if (!IsFaultedCpuid(child, status, registers.rip)) {
            EndNewcomer(child, status);
            Fail(program + " stopped for " + DescribeStop(status) + ", not for a CPUID");
        }
        note(registers);
        ExecuteCpuidFor(child, registers, program);
    }
}

} // namespace

std::uint64_t MappingStart(const std::string& maps, const std::string& program)
{
    std::istringstream lines(maps);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // start-end perms offset device inode [path]
        std::istringstream fields(line);
        std::string addresses;
        std::string permissions;
        std::string offset;
        std::string device;
        std::string inode;
        fields >> addresses >> permissions >> offset >> device >> inode;
        std::string path;
        std::getline(fields >> std::ws, path);
        const std::size_t dash = addresses.find('-');
        bool valid = dash != std::string::npos && permissions.size() == 4 && device.find(':') != std::string::npos
                     && !inode.empty() && inode.find_first_not_of("0123456789") == std::string::npos;
        const std::uint64_t start = HexField(addresses.substr(0, dash), valid);
        HexField(dash == std::string::npos ? "" : addresses.substr(dash + 1), valid);
        const std::uint64_t fileOffset = HexField(offset, valid);
        if (!valid) {
            Fail("cannot read line " + std::to_string(number) + " of the mappings: " + line);
        }
        if (path == program && fileOffset == 0) {
            return start;
        }
    }
    Fail("no mapping of " + program + " at file offset 0");
}

std::string CpuidFaultingProblem()
{
    // Asked once a driver: what the kernel and processor offer does not change while it runs.
    static const std::string problem = [] {
        const pid_t child = fork();
        if (child < 0) {
            FailSystem("fork");
        }
        if (child == 0) {
            _exit(syscall(SYS_arch_prctl, ARCH_SET_CPUID, 0) == 0 ? 0 : errno);
        }
        const int status = WaitFor(child);
        if (!WIFEXITED(status)) {
            return "the process that asked for CPUID faulting ended with " + DescribeEnding(status);
        }
        return WEXITSTATUS(status) == 0 ? std::string()
                                        : std::string("this kernel or processor does not fault CPUID for a process: ")
                                              + "arch_prctl(ARCH_SET_CPUID, 0) said " + std::strerror(WEXITSTATUS(status));
    }();
    return problem;
}

TracedRun TraceCpuid(const std::string& program, const std::vector<FunctionName>& functions,
                     const std::vector<std::string>& arguments)
{
    // Both modes see every CPUID; faulting is the quicker.
    return TraceCpuidBy(CpuidFaultingProblem().empty() ? TraceMode::Faulting : TraceMode::Stepping, program, functions,
                        arguments);
}

TracedRun TraceCpuidBy(TraceMode mode, const std::string& program, const std::vector<FunctionName>& functions,
                       const std::vector<std::string>& arguments)
{
    const ProgramCode code = ReadProgramCode(program, functions);
    // The mappings name the program by its real path.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(program.c_str(), nullptr), &std::free);
    if (!real) {
        FailSystem("cannot resolve " + program);
    }

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);

    // Files, not pipes: the child can write all it wants while the tracer holds it stopped.
    const int output = memfd_create("traced-stdout", MFD_CLOEXEC);
    const int errors = memfd_create("traced-stderr", MFD_CLOEXEC);
    if (output < 0 || errors < 0) {
        FailSystem("memfd_create");
    }
    const pid_t child = fork();
    if (child < 0) {
        close(output);
        close(errors);
        FailSystem("fork");
    }
    if (child == 0) {
        StartTraced(args, output, errors);
    }
    try {
        int status = WaitFor(child);
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
            Fail(program + " did not stop before its exec: " + DescribeEnding(status));
        }
        // A new thread or process, or another exec, stops the child for an event the loop does
        // not expect: no code runs unwatched.
        const long options = PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK
                             | PTRACE_O_TRACEVFORK;
        if (ptrace(PTRACE_SETOPTIONS, child, nullptr, options) != 0
            || ptrace(PTRACE_CONT, child, nullptr, nullptr) != 0) {
            FailSystem("cannot trace " + program);
        }
        status = WaitFor(child);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            Fail(program + " could not be executed: " + DescribeEnding(status));
        }
        if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            Fail(program + " stopped for " + DescribeStop(status) + " before its exec");
        }
        TracedRun traced = Follow(child, program, real.get(), code, mode);
        traced.run.stdoutBytes = ReadOutput(output);
        traced.run.ending.stderrBytes = ReadOutput(errors);
        close(output);
        close(errors);
        return traced;
    } catch (...) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(output);
        close(errors);
        throw;
    }
}
