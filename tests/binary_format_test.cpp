// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// Reads the headers of the built binaries instead of trusting the flags that made them.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "build_tree.h"
#include "case_table.h"
#include "child_process.h"
#include "targets.h"

namespace {

// A header field as objdump -p prints it: the name, tabs, a hexadecimal value.
std::string HeaderField(const std::string& headers, const std::string& field)
{
    const std::regex line("(^|\n)" + field + "\t+([0-9a-fA-F]+)");
    std::smatch match;
    if (!std::regex_search(headers, match, line)) {
        throw std::runtime_error("no line \"" + field + "\" in this objdump -p output:\n" + headers);
    }
    return match[2].str();
}

// The exe's import table as objdump -p lists it: each DLL with the names imported from it,
// and every line of the table that fits no layout this reader knows.
struct ImportTable {
    std::map<std::string, std::vector<std::string>> namesByDll;
    std::vector<std::string> unreadable;
};

// binutils 2.40 (Debian 12) and 2.44 (Debian 13) print different columns after each DLL name;
// each column heading comes with the pattern of its rows, whose last group is the name.
const std::vector<std::pair<std::string, std::regex>> ImportLayouts = {
    {"\tvma:  Hint/Ord Member-Name Bound-To", std::regex("\t[0-9a-f]+\t +[0-9]+ +([A-Za-z0-9_@?$]+)")},
    {"\tvma:     Ordinal  Hint  Member-Name  Bound-To",
     std::regex("\t[0-9a-f]+ +(<none>|[0-9]+) +[0-9a-f]+ +([A-Za-z0-9_@?$]+)")},
};

ImportTable ReadImportTable(const std::string& headers)
{
    ImportTable table;
    std::stringstream lines(headers);
    const std::regex dllLine("\tDLL Name: (.+)");
    std::string dll;
    const std::regex* rowLayout = nullptr;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, dllLine)) {
            dll = match[1].str();
            table.namesByDll[dll];
            rowLayout = nullptr;
            if (!std::getline(lines, line)) {
                table.unreadable.push_back("(end of output after DLL Name: " + dll + ")");
                break;
            }
            for (const auto& [heading, rows] : ImportLayouts) {
                rowLayout = line == heading ? &rows : rowLayout;
            }
            if (rowLayout == nullptr) {
                table.unreadable.push_back(line);
            }
        } else if (line.empty()) {
            dll.clear();
        } else if (!dll.empty() && rowLayout != nullptr) {
            if (std::regex_match(line, match, *rowLayout)) {
                table.namesByDll[dll].push_back(match[match.size() - 1].str());
            } else {
                table.unreadable.push_back(line);
            }
        }
    }
    if (table.namesByDll.empty()) {
        table.unreadable.emplace_back("(no \"DLL Name:\" line in the output)");
    }
    return table;
}

// Everything the exe may import: functions that Windows XP SP3's KERNEL32.dll and msvcrt.dll
// export. A toolchain that starts to need anything newer would drop XP without a word.
const std::map<std::string, std::vector<std::string>> ImportsWindowsXpHas = {
    {"KERNEL32.dll",
     {"DeleteCriticalSection", "EnterCriticalSection", "FreeLibrary", "GetLastError", "GetModuleHandleA",
      "GetModuleHandleW", "GetProcAddress", "GetStartupInfoA", "InitializeCriticalSection", "IsDBCSLeadByteEx",
      "LeaveCriticalSection", "LoadLibraryA", "MultiByteToWideChar", "SetUnhandledExceptionFilter", "Sleep",
      "TlsGetValue", "VirtualProtect", "VirtualQuery", "WideCharToMultiByte"}},
    {"msvcrt.dll",
     {"__getmainargs", "__initenv", "__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode", "__set_app_type",
      "__setusermatherr", "_amsg_exit", "_cexit", "_errno", "_initterm", "_iob", "_lock", "_onexit", "_unlock",
      "abort", "atoi", "calloc", "exit", "fprintf", "fputc", "free", "fwrite", "localeconv", "malloc", "memcpy",
      "memset", "setlocale", "signal", "strchr", "strerror", "strlen", "strncmp", "vfprintf", "wcslen"}},
};

// The imports beyond that list, as "DLL!name", so a failure names each one.
std::vector<std::string> ImportsBeyondWindowsXp(const std::map<std::string, std::vector<std::string>>& imports)
{
    std::vector<std::string> beyond;
    for (const auto& [dll, names] : imports) {
        const auto allowed = ImportsWindowsXpHas.find(dll);
        for (const std::string& name : names) {
            if (allowed == ImportsWindowsXpHas.end()
                || std::find(allowed->second.begin(), allowed->second.end(), name) == allowed->second.end()) {
                beyond.push_back(dll + "!" + name);
            }
        }
        if (names.empty()) {
            beyond.push_back(dll + "!(nothing listed)");
        }
    }
    return beyond;
}

struct ObjdumpLayoutCase : NamedCase<ObjdumpLayoutCase> {
    std::string importTable;
};

// objdump -p's import table, cut down, in the layout of each binutils the supported systems
// have: one allowed import, one from Vista, and one DLL that is not on the list.
const std::vector<ObjdumpLayoutCase> ImportTableFixtures = {
    {"binutils_2_40",
     "\tDLL Name: KERNEL32.dll\n"
     "\tvma:  Hint/Ord Member-Name Bound-To\n"
     "\te204\t  277  DeleteCriticalSection\n"
     "\te21c\t  700  GetTickCount64\n"
     "\n"
     " 0000e014\t0000e08c 00000000 00000000 0000e5fc 0000e170\n"
     "\n"
     "\tDLL Name: bcrypt.dll\n"
     "\tvma:  Hint/Ord Member-Name Bound-To\n"
     "\te300\t   12  BCryptGenRandom\n"
     "\n"},
    {"binutils_2_44",
     "\tDLL Name: KERNEL32.dll\n"
     "\tvma:     Ordinal  Hint  Member-Name  Bound-To\n"
     "\t0000e120  <none>  0115  DeleteCriticalSection\n"
     "\t0000e124  <none>  02bc  GetTickCount64\n"
     "\n"
     " 0000e014\t0000e08c 00000000 00000000 0000e5fc 0000e170\n"
     "\n"
     "\tDLL Name: bcrypt.dll\n"
     "\tvma:     Ordinal  Hint  Member-Name  Bound-To\n"
     "\t0000e300  <none>  000c  BCryptGenRandom\n"
     "\n"},
};

class WindowsXpImports : public testing::TestWithParam<ObjdumpLayoutCase> {};

TEST_P(WindowsXpImports, NameEveryImportBeyondTheList)
{
    const ImportTable table = ReadImportTable(GetParam().importTable);
    EXPECT_EQ(table.unreadable, std::vector<std::string>{});
    EXPECT_EQ(ImportsBeyondWindowsXp(table.namesByDll),
              (std::vector<std::string>{"KERNEL32.dll!GetTickCount64", "bcrypt.dll!BCryptGenRandom"}));
}

INSTANTIATE_TEST_SUITE_P(ObjdumpLayouts, WindowsXpImports, testing::ValuesIn(ImportTableFixtures), CaseNames());

TEST(WindowsXpImports, FailsOnALayoutItCannotRead)
{
    // A heading of a layout no known objdump prints, and a row that fits no known layout.
    const ImportTable table = ReadImportTable("\tDLL Name: KERNEL32.dll\n"
                                              "\tvma:  Ordinal/Hint  Name\n"
                                              "\te204  277  DeleteCriticalSection\n"
                                              "\n"
                                              "\tDLL Name: msvcrt.dll\n"
                                              "\tvma:  Hint/Ord Member-Name Bound-To\n"
                                              "\te378  __getmainargs  58\n");
    EXPECT_EQ(table.unreadable,
              (std::vector<std::string>{"\tvma:  Ordinal/Hint  Name", "\te378  __getmainargs  58"}));
    EXPECT_EQ(ReadImportTable("Characteristics 0x102\n").unreadable,
              std::vector<std::string>{"(no \"DLL Name:\" line in the output)"});
}

// "Major" and "Minor" header fields read as one version, for comparing with Windows XP's 5.1.
std::pair<unsigned long, unsigned long> HeaderVersion(const std::string& headers, const std::string& field)
{
    return {std::stoul(HeaderField(headers, "Major" + field), nullptr, 16),
            std::stoul(HeaderField(headers, "Minor" + field), nullptr, 16)};
}

// What objdump -p says of an exe, and the import table read from it.
struct ExeHeaders {
    ChildResult dump;
    ImportTable imports;
};

// Read once for all the tests of a run, the program's sources unchanged in between.
const ExeHeaders& ReadExeHeaders(const std::string& exe)
{
    static std::map<std::string, ExeHeaders> read;
    auto found = read.find(exe);
    if (found == read.end()) {
        ExeHeaders headers;
        headers.dump = RunChild({"i686-w64-mingw32-objdump", "-p", exe});
        headers.imports = ReadImportTable(headers.dump.stdoutBytes);
        found = read.emplace(exe, headers).first;
    }
    return found->second;
}

class WindowsExecutable : public testing::TestWithParam<Target> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsExecutable);

TEST_P(WindowsExecutable, IsAHardenedConsoleProgramThatNeedsOnlySystemDlls)
{
    const std::string exe = Program(GetParam());
    ASSERT_EQ(ProgramProblem(GetParam()), "");
    const ExeHeaders& headers = ReadExeHeaders(exe);
    const ChildResult& dump = headers.dump;
    ASSERT_EQ(dump.ending, "exit 0");

    EXPECT_EQ(HeaderField(dump.stdoutBytes, "Magic"), "010b") << "not PE32";
    EXPECT_EQ(HeaderField(dump.stdoutBytes, "Subsystem"), "00000003") << "not the console subsystem";
    const std::uint32_t dynamicBase = 0x0040U;
    const std::uint32_t nxCompat = 0x0100U;
    const std::string characteristics = HeaderField(dump.stdoutBytes, "DllCharacteristics");
    const auto flags = static_cast<std::uint32_t>(std::stoul(characteristics, nullptr, 16));
    EXPECT_EQ(flags & dynamicBase, dynamicBase) << "no ASLR";
    EXPECT_EQ(flags & nxCompat, nxCompat) << "no DEP";
    const ImportTable& imports = headers.imports;
    ASSERT_EQ(imports.unreadable, std::vector<std::string>{}) << dump.stdoutBytes;
    std::vector<std::string> dlls;
    for (const auto& entry : imports.namesByDll) {
        dlls.push_back(entry.first);
    }
    EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST_P(WindowsExecutable, LoadsOnWindowsXpSp3)
{
    const std::string exe = Program(GetParam());
    ASSERT_EQ(ProgramProblem(GetParam()), "");
    const ExeHeaders& headers = ReadExeHeaders(exe);
    const ChildResult& dump = headers.dump;
    ASSERT_EQ(dump.ending, "exit 0");
    const std::pair<unsigned long, unsigned long> windowsXp{5, 1};
    EXPECT_LE(HeaderVersion(dump.stdoutBytes, "OSystemVersion"), windowsXp);
    EXPECT_LE(HeaderVersion(dump.stdoutBytes, "SubsystemVersion"), windowsXp);
    const ImportTable& imports = headers.imports;
    ASSERT_EQ(imports.unreadable, std::vector<std::string>{}) << dump.stdoutBytes;
    EXPECT_EQ(ImportsBeyondWindowsXp(imports.namesByDll), std::vector<std::string>{});
}

TEST_P(WindowsExecutable, CarriesItsVersionForExplorer)
{
    const std::string exe = Program(GetParam());
    ASSERT_EQ(ProgramProblem(GetParam()), "");
    const ChildResult exif = RunChild({"exiftool", "-S", "-FileVersionNumber", "-ProductVersionNumber", "-FileVersion",
                                       "-ProductVersion", "-ProductName", "-OriginalFileName", "-FileDescription",
                                       "-CompanyName", "-LegalCopyright", exe});
    ASSERT_EQ(exif.ending, "exit 0");
    EXPECT_EQ(exif.stdoutBytes, "FileVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "ProductVersionNumber: " SIGPROBE_VERSION ".0\n"
                                "FileVersion: " SIGPROBE_VERSION "\n"
                                "ProductVersion: " SIGPROBE_VERSION "\n"
                                "ProductName: sigprobe\n"
                                "OriginalFileName: sigprobe.exe\n"
                                "FileDescription: Reports the x86 extended processor signature and whether it is 0x00060F81\n"
                                "CompanyName: The sigprobe developers\n"
                                "LegalCopyright: Copyright (c) 2026 The sigprobe developers\n");
}

// The application manifest as it sits in the exe's resources: plain UTF-8 text.
std::string EmbeddedManifest(const std::string& exe)
{
    const std::string bytes = FileText(exe);
    const std::size_t begin = bytes.find("<?xml");
    const std::string end = "</assembly>";
    const std::size_t last = bytes.find(end, begin);
    if (begin == std::string::npos || last == std::string::npos) {
        return "";
    }
    return bytes.substr(begin, last + end.size() - begin);
}

TEST_P(WindowsExecutable, AsksToRunAsTheInvokerInAFormWindowsXpReads)
{
    const std::string exe = Program(GetParam());
    ASSERT_EQ(ProgramProblem(GetParam()), "");
    const std::string manifest = EmbeddedManifest(exe);
    ASSERT_NE(manifest, "") << "no manifest in the resources";
    const std::regex trustInfo("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">\\s*<security>\\s*"
                               "<requestedPrivileges>\\s*"
                               "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\\s*"
                               "</requestedPrivileges>\\s*</security>\\s*</trustInfo>");
    EXPECT_TRUE(std::regex_search(manifest, trustInfo)) << manifest;
    EXPECT_TRUE(std::regex_search(manifest, std::regex("<assemblyIdentity type=\"win32\" name=\"sigprobe\" version=\""
                                                       SIGPROBE_VERSION ".0\" processorArchitecture=\"x86\"/>")))
        << manifest;
    // Windows XP SP2's loader takes down the system on an element that declares two namespaces.
    EXPECT_FALSE(std::regex_search(manifest, std::regex("<[^>]*xmlns[^>]*xmlns"))) << manifest;
}

INSTANTIATE_TEST_SUITE_P(WindowsTargets, WindowsExecutable, testing::ValuesIn(TargetsWhere(RunsUnderWine)),
                         CaseNames());

bool HasLine(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex("(^|\n)" + pattern + "(\n|$)"));
}

// What readelf -W --file-header --program-headers --dynamic says of a program, and every line
// of its tables that fits no layout this reader knows.
struct ElfHeaders {
    std::string machine;
    std::string type;
    std::vector<std::string> segments;
    // Each dynamic entry as its type and value, e.g. {"NEEDED", "Shared library: [libc.so.6]"}.
    std::vector<std::pair<std::string, std::string>> dynamic;
    std::vector<std::string> unreadable;
};

ElfHeaders ReadElfHeaders(const std::string& text)
{
    ElfHeaders headers;
    std::stringstream lines(text);
    const std::regex typeLine("  Type: +(.+)");
    const std::regex machineLine("  Machine: +(.+)");
    const std::regex segmentRow("  ([A-Z][A-Z0-9_+x]*) +0x[0-9a-f]+ .*");
    const std::regex interpreterRow(" +\\[Requesting program interpreter: .+\\]");
    const std::regex dynamicHead("Dynamic section at offset 0x[0-9a-f]+ contains ([0-9]+) entr(y|ies):");
    const std::regex dynamicRow(" 0x[0-9a-f]+ \\(([A-Z0-9_]+)\\) +(.*)");
    bool sawSegments = false;
    bool sawDynamic = false;
    std::smatch match;
    // Reads the rows under a heading line up to the next empty line; an unknown heading or row
    // is kept as unreadable.
    const auto readTable = [&](const std::string& heading, const auto& readRow) {
        std::string line;
        if (!std::getline(lines, line) || line.rfind(heading, 0) != 0) {
            headers.unreadable.push_back(line);
            return;
        }
        while (std::getline(lines, line) && !line.empty()) {
            if (!readRow(line)) {
                headers.unreadable.push_back(line);
            }
        }
    };
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, typeLine)) {
            headers.type = match[1].str();
        } else if (std::regex_match(line, match, machineLine)) {
            headers.machine = match[1].str();
        } else if (line == "Program Headers:") {
            sawSegments = true;
            readTable("  Type ", [&](const std::string& row) {
                if (std::regex_match(row, match, segmentRow)) {
                    headers.segments.push_back(match[1].str());
                    return true;
                }
                return std::regex_match(row, interpreterRow);
            });
        } else if (std::regex_match(line, match, dynamicHead)) {
            sawDynamic = true;
            const std::size_t count = std::stoul(match[1].str());
            readTable("  Tag ", [&](const std::string& row) {
                if (std::regex_match(row, match, dynamicRow)) {
                    headers.dynamic.emplace_back(match[1].str(), match[2].str());
                    return true;
                }
                return false;
            });
            if (headers.dynamic.size() != count) {
                headers.unreadable.push_back(line + " (read " + std::to_string(headers.dynamic.size()) + ")");
            }
        } else if (line == "There is no dynamic section in this file.") {
            sawDynamic = true;
        }
    }
    if (headers.machine.empty() || headers.type.empty() || !sawSegments || !sawDynamic) {
        headers.unreadable.emplace_back("(no machine, file type, program headers or dynamic section found)");
    }
    return headers;
}

// The values of one type of dynamic entry, in order.
std::vector<std::string> DynamicValues(const ElfHeaders& headers, const std::string& type)
{
    std::vector<std::string> values;
    for (const auto& [entryType, value] : headers.dynamic) {
        if (entryType == type) {
            values.push_back(value);
        }
    }
    return values;
}

bool HasSegment(const ElfHeaders& headers, const std::string& type)
{
    return std::find(headers.segments.begin(), headers.segments.end(), type) != headers.segments.end();
}

TEST(ReadelfLayout, ReadsTheTablesAndNamesWhatItCannotRead)
{
    // readelf -W of a static PIE, cut down; the layout is the same in binutils 2.40 and 2.44.
    const ElfHeaders headers = ReadElfHeaders(
        "  Type:                              DYN (Position-Independent Executable file)\n"
        "  Machine:                           Advanced Micro Devices X86-64\n"
        "Program Headers:\n"
        "  Type           Offset   VirtAddr           PhysAddr           FileSiz  MemSiz   Flg Align\n"
        "  LOAD           0x000000 0x0000000000000000 0x0000000000000000 0x008020 0x008020 R   0x1000\n"
        "  GNU_RELRO      0x0ab458 0x00000000000ac458 0x00000000000ac458 0x003ba8 0x003ba8 R   0x1\n"
        "\n"
        "Dynamic section at offset 0xaecc8 contains 2 entries:\n"
        "  Tag        Type                         Name/Value\n"
        " 0x000000000000001e (FLAGS)              BIND_NOW\n"
        " 0x0000000000000000 (NULL)               0x0\n");
    EXPECT_EQ(headers.unreadable, std::vector<std::string>{});
    EXPECT_EQ(headers.type, "DYN (Position-Independent Executable file)");
    EXPECT_EQ(headers.segments, (std::vector<std::string>{"LOAD", "GNU_RELRO"}));
    EXPECT_EQ(DynamicValues(headers, "FLAGS"), std::vector<std::string>{"BIND_NOW"});

    // A dynamic section that says it has more entries than it lists, a row of no known form,
    // and no program headers at all.
    EXPECT_EQ(ReadElfHeaders("  Type:    DYN (Position-Independent Executable file)\n"
                             "Dynamic section at offset 0x2dc0 contains 3 entries:\n"
                             "  Tag        Type                         Name/Value\n"
                             " 0x0000000000000001 NEEDED             Shared library: [libc.so.6]\n"
                             " 0x0000000000000000 (NULL)               0x0\n")
                  .unreadable,
              (std::vector<std::string>{" 0x0000000000000001 NEEDED             Shared library: [libc.so.6]",
                                        "Dynamic section at offset 0x2dc0 contains 3 entries: (read 1)",
                                        "(no machine, file type, program headers or dynamic section found)"}));
}

// What readelf -W says of a program with every option the tests below read: its headers, dynamic
// section, symbol tables, version needs and notes. Read once for all the tests of a run, the
// program's sources unchanged in between.
const ChildResult& Readelf(const std::string& program)
{
    static std::map<std::string, ChildResult> read;
    auto found = read.find(program);
    if (found == read.end()) {
        found = read.emplace(program, RunChild({"readelf", "-W", "--file-header", "--program-headers", "--dynamic",
                                                "--syms", "--version-info", "--notes", program}))
                    .first;
    }
    return found->second;
}

// One table of readelf's output: the line that starts with the heading and the rows up to the
// next empty line; "" where no line starts with it.
std::string Table(const std::string& text, const std::string& heading)
{
    const std::string lines = "\n" + text;
    const std::size_t at = lines.find("\n" + heading);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t end = lines.find("\n\n", at + 1);
    return lines.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ReadelfLayout, FindsATableByItsHeading)
{
    const std::string text = "Symbol table '.dynsym' contains 1 entry:\n   Num: Value\n     0: 0\n\n"
                             "Symbol table '.symtab' contains 1 entry:\n   Num: Value\n     0: 1\n";
    EXPECT_EQ(Table(text, "Symbol table '.dynsym' "), "Symbol table '.dynsym' contains 1 entry:\n   Num: Value\n     0: 0\n");
    EXPECT_EQ(Table(text, "Symbol table '.symtab' "), "Symbol table '.symtab' contains 1 entry:\n   Num: Value\n     0: 1\n");
    EXPECT_EQ(Table(text, "Version needs section "), "");
}

class LinuxExecutable : public testing::TestWithParam<Target> {};

TEST_P(LinuxExecutable, CarriesTheHardeningItWasBuiltWith)
{
    const Target& target = GetParam();
    const std::string program = Program(target);
    ASSERT_EQ(ProgramProblem(target), "");
    const bool hasInterpreter = !target.isStatic;
    const ChildResult& elf = Readelf(program);
    ASSERT_EQ(elf.ending, "exit 0");
    const ElfHeaders headers = ReadElfHeaders(elf.stdoutBytes);
    ASSERT_EQ(headers.unreadable, std::vector<std::string>{}) << elf.stdoutBytes;

    EXPECT_EQ(headers.machine, target.arch == "x86_64" ? "Advanced Micro Devices X86-64" : "Intel 80386");
    EXPECT_EQ(headers.type, "DYN (Position-Independent Executable file)") << "not PIE";
    EXPECT_TRUE(HasSegment(headers, "GNU_RELRO")) << "no RELRO segment";
    EXPECT_EQ(DynamicValues(headers, "FLAGS"), std::vector<std::string>{"BIND_NOW"}) << "lazy binding left on";
    EXPECT_EQ(HasSegment(headers, "INTERP"), hasInterpreter);
    // libc is the one library a dynamic build may need; a static one needs none.
    EXPECT_EQ(DynamicValues(headers, "NEEDED"),
              hasInterpreter ? std::vector<std::string>{"Shared library: [libc.so.6]"} : std::vector<std::string>{});

    // In either symbol table: .dynsym where printf comes from libc, .symtab where it is built in.
    EXPECT_TRUE(HasLine(elf.stdoutBytes,
                        " +[0-9]+: [0-9a-f]+ +[0-9]+ FUNC +GLOBAL +DEFAULT +[A-Z0-9]+ __printf_chk(@GLIBC_[0-9.]+)?( \\([0-9]+\\))?"))
        << "printf is not the checked form, or readelf lists symbols in a layout this test cannot read:\n"
        << elf.stdoutBytes;
}

// The functions a dynamic program takes from its libraries, without symbol versions, as
// readelf -W lists them in the table of .dynsym: undefined FUNC symbols. Empty when it lists
// none.
std::set<std::string> ImportedFunctions(const std::string& dynamicSymbols)
{
    std::set<std::string> functions;
    const std::regex undefined("\n +[0-9]+: 0+ +[0-9]+ FUNC +(GLOBAL|WEAK) +DEFAULT +UND ([A-Za-z0-9_.]+)");
    for (auto it = std::sregex_iterator(dynamicSymbols.begin(), dynamicSymbols.end(), undefined);
         it != std::sregex_iterator(); ++it) {
        functions.insert((*it)[2].str());
    }
    return functions;
}

// All a report needs from libc: start-up and exit, SIGPIPE ignored, the checked printf, and
// the stack protector's report. Anything else, getenv or fopen say, would be a program that
// takes more from its surroundings than the processor.
const std::set<std::string> FunctionsTheReportNeeds = {"__cxa_finalize", "__libc_start_main", "__printf_chk", "signal",
                                                       "__stack_chk_fail"};

TEST(ReadelfLayout, ReadsImportedFunctions)
{
    EXPECT_EQ(ImportedFunctions("Symbol table '.dynsym' contains 9 entries:\n"
                                "   Num:    Value          Size Type    Bind   Vis      Ndx Name\n"
                                "     0: 0000000000000000     0 NOTYPE  LOCAL  DEFAULT  UND \n"
                                "     1: 0000000000000000     0 FUNC    GLOBAL DEFAULT  UND __libc_start_main@GLIBC_2.34 (2)\n"
                                "     2: 0000000000000000     0 NOTYPE  WEAK   DEFAULT  UND __gmon_start__\n"
                                "     3: 00000000 0 FUNC    GLOBAL DEFAULT  UND getenv@GLIBC_2.0 (3)\n"
                                "     4: 0000000000004010     4 OBJECT  GLOBAL DEFAULT   24 stdout@GLIBC_2.2.5 (4)\n"),
              (std::set<std::string>{"__libc_start_main", "getenv"}));
}

// A static program imports nothing: its libc is inside it.
class DynamicLinuxExecutable : public testing::TestWithParam<Target> {};

TEST_P(DynamicLinuxExecutable, ImportsOnlyWhatTheReportNeeds)
{
    const Target& target = GetParam();
    ASSERT_EQ(ProgramProblem(target), "");
    const std::string program = Program(target);
    const ChildResult& elf = Readelf(program);
    ASSERT_EQ(elf.ending, "exit 0");
    const std::string dynamicSymbols = Table(elf.stdoutBytes, "Symbol table '.dynsym' ");
    const std::set<std::string> imported = ImportedFunctions(dynamicSymbols);
    ASSERT_TRUE(imported.count("__libc_start_main") == 1) << "no imports read from:\n" << elf.stdoutBytes;
    std::set<std::string> beyond;
    std::set_difference(imported.begin(), imported.end(), FunctionsTheReportNeeds.begin(), FunctionsTheReportNeeds.end(),
                        std::inserter(beyond, beyond.begin()));
    EXPECT_EQ(beyond, std::set<std::string>{});
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DynamicLinuxExecutable);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, DynamicLinuxExecutable,
                         testing::ValuesIn(TargetsWhere([](const Target& t) { return IsLinux(t) && !t.isStatic; })),
                         CaseNames());

// The newest glibc symbol version the program needs, as "2.34"; "none" for a program that says
// it has no version information; anything else it cannot read comes back as "unreadable: TEXT".
std::string NewestGlibcNeeded(const std::string& versionInfo)
{
    if (HasLine(versionInfo, "No version information found in this file\\.")) {
        return "none";
    }
    const std::regex needed("\n  0x[0-9a-f]+: +Name: GLIBC_([0-9]+)\\.([0-9]+)(\\.[0-9]+)?  Flags: ");
    std::pair<unsigned long, unsigned long> newest{0, 0};
    for (auto it = std::sregex_iterator(versionInfo.begin(), versionInfo.end(), needed); it != std::sregex_iterator(); ++it) {
        newest = std::max(newest, std::make_pair(std::stoul((*it)[1].str()), std::stoul((*it)[2].str())));
    }
    if (newest.first == 0 || !HasLine(versionInfo, "Version needs section '\\.gnu\\.version_r' contains [0-9]+ entr(y|ies):")) {
        return "unreadable: " + versionInfo;
    }
    return std::to_string(newest.first) + "." + std::to_string(newest.second);
}

TEST(ReadelfLayout, ReadsTheNewestGlibcVersionOrSaysItCannot)
{
    EXPECT_EQ(NewestGlibcNeeded("\nNo version information found in this file.\n"), "none");
    EXPECT_EQ(NewestGlibcNeeded("Version needs section '.gnu.version_r' contains 1 entry:\n"
                                " Addr: 0x0000000000000540  Offset: 0x00000540  Link: 7 (.dynstr)\n"
                                "  000000: Version: 1  File: libc.so.6  Cnt: 3\n"
                                "  0x0010:   Name: GLIBC_2.3.4  Flags: none  Version: 4\n"
                                "  0x0020:   Name: GLIBC_2.2.5  Flags: none  Version: 3\n"
                                "  0x0030:   Name: GLIBC_2.34  Flags: none  Version: 2\n"),
              "2.34");
    EXPECT_EQ(NewestGlibcNeeded("Version needs: libc.so.6 GLIBC_2.34\n"), "unreadable: Version needs: libc.so.6 GLIBC_2.34\n");
}

TEST_P(LinuxExecutable, RunsWhereItsReadmeSays)
{
    const Target& target = GetParam();
    const std::string program = Program(target);
    ASSERT_EQ(ProgramProblem(target), "");
    const ChildResult& elf = Readelf(program);
    ASSERT_EQ(elf.ending, "exit 0");
    // Dynamic builds: the glibc floor their packages depend on and later. Static builds: any
    // kernel that glibc's start-up accepts.
    EXPECT_EQ(NewestGlibcNeeded(elf.stdoutBytes), target.isStatic ? "none" : target.glibcFloor);
    EXPECT_EQ(target.glibcFloor.empty(), target.isStatic) << "only the dynamic Linux builds have a glibc floor";
    EXPECT_TRUE(HasLine(elf.stdoutBytes, ".*NT_GNU_ABI_TAG .*OS: Linux, ABI: 3\\.2\\.0"))
        << "the oldest kernel the program starts on is no longer 3.2.0, or readelf lists notes in a layout this "
           "test cannot read:\n"
        << elf.stdoutBytes;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LinuxExecutable);
INSTANTIATE_TEST_SUITE_P(LinuxTargets, LinuxExecutable, testing::ValuesIn(TargetsWhere(IsLinux)),
                         CaseNames());

} // namespace
