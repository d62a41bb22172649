# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# What this build is and what it releases: the project's facts, and this build's, worked out
# from the toolchain and cache variables its configure preset set and checked against the
# compiler. The packaging takes them from the variables set here; the same variables are
# written to one file in the build tree, sigprobe-build.json, which the release command, the
# bill of materials and the tests read, and which CMake itself never reads back. Nothing else
# names the targets' files.

# The makers, as the packages, the exe's version resource and the copyright file name them.
set(SIGPROBE_VENDOR "The sigprobe developers")
set(SIGPROBE_CONTACT "${SIGPROBE_VENDOR} <sigprobe@example.invalid>")
# The packaging's own revision of a version, as rpm counts it.
set(SIGPROBE_RPM_RELEASE 1)

# The kinds of file a release is made of, one row a kind: the kind, which builds make one
# (linux, dynamic-linux or windows), what makes it (cpack:GENERATOR, one of CPack's), the file's
# name, the folder of the unpacked file that the install tree's prefix becomes, whether it adds
# the notice and the licence texts of what the program embeds beside the other documents (yes
# where the install tree has none and the file's users may have no
# /usr/share/common-licenses: a Linux archive), how it is signed (none, or rpmsign: a
# signature inside the file), and how the owners of its files are listed (tar, deb, rpm or
# zip: the tool that lists them). Names and folders take this build's facts: @package@,
# @version@, @rpm_release@, @deb_arch@, @rpm_arch@ and @archive_folder@. Once per release come
# the source archive, the bill of materials and the checksums, named in ReleaseOwnFiles.cmake.
# A new kind needs a row here and one in the tests (release_files.h); what reads a column
# stops, naming the value, where it does not know it.
set(SIGPROBE_RELEASE_KINDS
    "tar.gz  linux          cpack:TGZ  @archive_folder@.tar.gz                           @archive_folder@  yes  none     tar"
    "zip     windows        cpack:ZIP  @archive_folder@.zip                              @archive_folder@  no   none     zip"
    "deb     linux          cpack:DEB  @package@_@version@_@deb_arch@.deb                usr               no   none     deb"
    "rpm     dynamic-linux  cpack:RPM  @package@-@version@-@rpm_release@.@rpm_arch@.rpm  usr               no   rpmsign  rpm")

# The newest glibc symbol version a dynamic Linux build may use: the oldest glibc it runs with.
set(SIGPROBE_GLIBC_FLOOR 2.34)

# The instruction sets a target builds for, one row a set: its name, the pattern of the names
# toolchains give its processor, its pointer size, and what others call it: the ELF machine,
# rpm's ISA, Debian's and rpm's architecture, what Windows people say; then the qemu-user
# emulator and processor model that show its programs a chosen processor, and the tracer that
# watches the CPUIDs of its Linux programs (ptrace on this machine's own instruction set,
# QEMU's log of what the emulator executes on any other). Last what a Windows exe for it is:
# its PE format, the processor its manifest names, the oldest Windows NT it declares (XP SP3
# for i386; XP x64 and Server 2003, NT 5.2, were the first for x86-64), the kind of Wine
# prefix that runs it, and the name by which Wine plays that oldest Windows. Last the QEMU
# system emulator of a machine of it, which boots its kernels. Every build's description
# lists every row's names and emulators, so that what boots a kernel finds its machine
# whichever targets were built.
set(SIGPROBE_INSTRUCTION_SETS
    "x86_64  ^(x86_64|AMD64|amd64)$  8  EM_X86_64  x86-64  amd64  x86_64  x64  qemu-x86_64  qemu64  ptrace    PE32+  amd64  5.2  win64  winxp64  qemu-system-x86_64"
    "i386    ^i[3-6]86$              4  EM_386     x86-32  i386   i686    x86  qemu-i386    qemu32  qemu-log  PE32   x86    5.1  win32  winxp    qemu-system-i386")

# The flags of a Windows exe's PE header (DllCharacteristics) that this project's exes carry,
# one row a flag: its name, the ld option that sets it, and the PE formats it means something
# in. x64 unwinds through tables in the exe, never through handlers registered at run time, so
# NO_SEH is PE32's alone; only a 64-bit address space has the room for HIGH_ENTROPY_VA.
set(SIGPROBE_PE_FLAGS
    # Windows may load the exe anywhere (ASLR).
    "DYNAMIC_BASE           --dynamicbase      PE32,PE32+"
    # Its data is never executed (DEP).
    "NX_COMPAT              --nxcompat         PE32,PE32+"
    # It reads no INI file or registry key that a terminal server would have to redirect for it.
    "TERMINAL_SERVER_AWARE  --tsaware          PE32,PE32+"
    # It registers no structured exception handler, so Windows may refuse any an overwrite plants.
    "NO_SEH                 --no-seh           PE32"
    # Its addresses may lie anywhere in the 64-bit space.
    "HIGH_ENTROPY_VA        --high-entropy-va  PE32+")

# The C libraries a program may take printf and its start from, one row a library: its name,
# the system it serves, and the preprocessor condition that holds once the compiler has read
# one of its headers. mingw-w64 defines __MSVCRT__ for its Universal CRT too, which it tells
# apart by _UCRT. A library without a row (musl, which names itself by no macro, or the UCRT)
# stops the configuration: the tests know each library's imports and floors by its name.
set(SIGPROBE_C_LIBRARIES
    "glibc   linux    defined(__GLIBC__)"
    "msvcrt  windows  defined(__MSVCRT__) && !defined(_UCRT)")

# This build's system, as the preset's toolchain names it and as the compiler builds for. Wine
# runs a Windows program among processes of its own, which only QEMU's log watches.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(SIGPROBE_SYSTEM linux)
    set(system_tracer "")
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(SIGPROBE_SYSTEM windows)
    set(system_tracer qemu-log)
else()
    message(FATAL_ERROR "No target builds for ${CMAKE_SYSTEM_NAME}: only Linux and Windows")
endif()
set(compiler_system linux)
if(CMAKE_CXX_PLATFORM_ID MATCHES "^(MinGW|Windows)$")
    set(compiler_system windows)
elseif(NOT CMAKE_CXX_PLATFORM_ID STREQUAL "Linux")
    set(compiler_system "${CMAKE_CXX_PLATFORM_ID}")
endif()
if(NOT compiler_system STREQUAL SIGPROBE_SYSTEM)
    message(FATAL_ERROR "The build is for ${SIGPROBE_SYSTEM} (CMAKE_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}), "
        "but ${CMAKE_CXX_COMPILER} builds for ${compiler_system}")
endif()

# Its C library, as the compiler's headers say: the one row of the system whose condition holds.
include(CheckCXXSourceCompiles)
set(SIGPROBE_C_LIBRARY "")
set(known_libraries "")
foreach(row IN LISTS SIGPROBE_C_LIBRARIES)
    if(NOT row MATCHES "^([^ ]+) +([^ ]+) +(.+)$")
        message(FATAL_ERROR "cannot read the C library row \"${row}\"")
    endif()
    set(library ${CMAKE_MATCH_1})
    set(condition "${CMAKE_MATCH_3}")
    if(NOT CMAKE_MATCH_2 STREQUAL SIGPROBE_SYSTEM)
        continue()
    endif()
    list(APPEND known_libraries ${library})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <cstdio>\n#if !(${condition})\n#error\n#endif\nint main() { return 0; }"
        SIGPROBE_C_LIBRARY_IS_${library})
    if(SIGPROBE_C_LIBRARY_IS_${library})
        if(SIGPROBE_C_LIBRARY)
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} takes both ${SIGPROBE_C_LIBRARY} and ${library}, by their rows' conditions")
        endif()
        set(SIGPROBE_C_LIBRARY ${library})
    endif()
endforeach()
if(SIGPROBE_C_LIBRARY STREQUAL "")
    list(JOIN known_libraries " or " known_libraries)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} takes a C library that no row names: not ${known_libraries} "
        "(cmake/BuildDescription.cmake, SIGPROBE_C_LIBRARIES)")
endif()

# Its instruction set, as the toolchain names the processor and as the compiler's pointers are.
set(SIGPROBE_ARCH "")
set(known_sets "")
foreach(row IN LISTS SIGPROBE_INSTRUCTION_SETS)
    string(REGEX REPLACE " +" ";" row "${row}")
    list(GET row 0 name)
    list(APPEND known_sets ${name})
    list(GET row 1 processor_names)
    if(SIGPROBE_ARCH STREQUAL "" AND CMAKE_SYSTEM_PROCESSOR MATCHES "${processor_names}")
        list(GET row 0 SIGPROBE_ARCH)
        list(GET row 2 pointer_size)
        list(GET row 3 SIGPROBE_ELF_MACHINE)
        list(GET row 4 SIGPROBE_RPM_ISA)
        list(GET row 5 arch_deb)
        list(GET row 6 arch_rpm)
        list(GET row 7 arch_windows)
        list(GET row 8 SIGPROBE_QEMU_USER)
        list(GET row 9 SIGPROBE_QEMU_CPU)
        list(GET row 10 SIGPROBE_TRACER)
        list(GET row 11 pe_format)
        list(GET row 12 manifest_arch)
        list(GET row 13 windows_floor)
        list(GET row 14 wine_arch)
        list(GET row 15 wine_oldest)
    endif()
endforeach()
if(SIGPROBE_ARCH STREQUAL "")
    list(JOIN known_sets " and " known_sets)
    message(FATAL_ERROR "No target builds for the processor ${CMAKE_SYSTEM_PROCESSOR}: only ${known_sets}")
endif()
if(system_tracer)
    set(SIGPROBE_TRACER ${system_tracer})
endif()
if(NOT SIGPROBE_SYSTEM STREQUAL "linux")
    set(SIGPROBE_ELF_MACHINE "")
endif()
# What a Windows exe of it is: its PE format, the header flags it carries and the ld options
# that set them, the processor its manifest names, the oldest Windows it declares, as NT's
# version and as ld's options, and the Wine prefix kind that runs it and Wine's name for that
# oldest Windows; all "" elsewhere.
set(SIGPROBE_PE_FORMAT "")
set(SIGPROBE_PE_FLAG_NAMES "")
set(SIGPROBE_PE_LINK_OPTIONS "")
set(SIGPROBE_MANIFEST_ARCH "")
set(SIGPROBE_WINDOWS_FLOOR "")
set(SIGPROBE_WINE_ARCH "")
set(SIGPROBE_WINE_OLDEST "")
if(SIGPROBE_SYSTEM STREQUAL "windows")
    set(SIGPROBE_PE_FORMAT ${pe_format})
    set(SIGPROBE_MANIFEST_ARCH ${manifest_arch})
    set(SIGPROBE_WINDOWS_FLOOR ${windows_floor})
    set(SIGPROBE_WINE_ARCH ${wine_arch})
    set(SIGPROBE_WINE_OLDEST ${wine_oldest})
    foreach(row IN LISTS SIGPROBE_PE_FLAGS)
        string(REGEX REPLACE " +" ";" row "${row}")
        list(GET row 0 flag)
        list(GET row 1 option)
        list(GET row 2 formats)
        string(REPLACE "," ";" formats "${formats}")
        if(SIGPROBE_PE_FORMAT IN_LIST formats)
            list(APPEND SIGPROBE_PE_FLAG_NAMES ${flag})
            list(APPEND SIGPROBE_PE_LINK_OPTIONS "-Wl,${option}")
        endif()
    endforeach()
    string(REPLACE "." ";" floor "${SIGPROBE_WINDOWS_FLOOR}")
    list(GET floor 0 floor_major)
    list(GET floor 1 floor_minor)
    foreach(header os subsystem)
        list(APPEND SIGPROBE_PE_LINK_OPTIONS
            "-Wl,--major-${header}-version,${floor_major}" "-Wl,--minor-${header}-version,${floor_minor}")
    endforeach()
endif()
if(NOT CMAKE_SIZEOF_VOID_P EQUAL pointer_size)
    message(FATAL_ERROR "The build is for ${SIGPROBE_ARCH} (CMAKE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR}), "
        "but ${CMAKE_CXX_COMPILER} makes ${CMAKE_SIZEOF_VOID_P}-byte pointers")
endif()

if(SIGPROBE_STATIC AND NOT SIGPROBE_SYSTEM STREQUAL "linux")
    message(FATAL_ERROR "SIGPROBE_STATIC makes one fully static Linux program; this build is for ${SIGPROBE_SYSTEM}")
endif()

# Where the program lies in the install tree: beside its papers on Windows.
include(GNUInstallDirs)
set(SIGPROBE_PROGRAM_DIR "${CMAKE_INSTALL_BINDIR}")
if(SIGPROBE_SYSTEM STREQUAL "windows")
    set(SIGPROBE_PROGRAM_DIR .)
endif()

# This build's package and the names of what it releases. SIGPROBE_RELEASE_FILES lists the
# kinds it makes, in the order of the table; for each KIND, SIGPROBE_RELEASE_FILE_NAME_KIND,
# SIGPROBE_RELEASE_FILE_GENERATOR_KIND, SIGPROBE_RELEASE_FILE_PREFIX_KIND and
# SIGPROBE_RELEASE_FILE_PROGRAM_FOLDER_KIND say its file's name, the CPack generator that makes
# it, the folder of the unpacked file that the install tree's prefix becomes, and the one the
# program sits in; ..._ADDS_NOTICE_KIND, ..._SIGNING_KIND and ..._OWNERS_KIND are the table's
# columns. SIGPROBE_NOTICE_GENERATORS lists the generators whose files add the notice.
function(sigprobe_release_names)
    # The names in the table of kinds take these.
    set(version "${PROJECT_VERSION}")
    set(rpm_release ${SIGPROBE_RPM_RELEASE})
    set(package sigprobe)
    set(suffix "")
    if(SIGPROBE_STATIC)
        set(package sigprobe-static)
        set(suffix "-static")
    endif()
    if(SIGPROBE_SYSTEM STREQUAL "windows")
        set(folder_arch ${arch_windows})
        set(deb_arch "")
        set(rpm_arch "")
        set(build_kinds windows)
    else()
        set(folder_arch ${SIGPROBE_ARCH})
        set(deb_arch ${arch_deb})
        set(rpm_arch ${arch_rpm})
        set(build_kinds linux)
        if(NOT SIGPROBE_STATIC)
            list(APPEND build_kinds dynamic-linux)
        endif()
    endif()
    set(archive_folder "sigprobe-${version}-${SIGPROBE_SYSTEM}-${folder_arch}${suffix}")
    set(SIGPROBE_PACKAGE ${package} PARENT_SCOPE)
    set(SIGPROBE_ARCHIVE_FOLDER "${archive_folder}" PARENT_SCOPE)
    set(SIGPROBE_DEB_ARCH "${deb_arch}" PARENT_SCOPE)
    set(SIGPROBE_RPM_ARCH "${rpm_arch}" PARENT_SCOPE)

    set(kinds "")
    set(notice_generators "")
    foreach(row IN LISTS SIGPROBE_RELEASE_KINDS)
        string(REGEX REPLACE " +" ";" row "${row}")
        list(GET row 0 kind)
        list(GET row 1 made_for)
        list(GET row 2 maker)
        list(GET row 3 name)
        list(GET row 4 prefix)
        list(GET row 5 adds_notice)
        list(GET row 6 signing)
        list(GET row 7 owners)
        if(NOT made_for IN_LIST build_kinds)
            continue()
        endif()
        # The release makes every file with cpack; a kind that something else makes needs its
        # maker in tools/release.sh first.
        if(NOT maker MATCHES "^cpack:([A-Z]+)$")
            message(FATAL_ERROR "The release kind ${kind} is made by ${maker}: the release makes files with CPack's generators only (cpack:GENERATOR)")
        endif()
        set(generator ${CMAKE_MATCH_1})
        list(APPEND kinds ${kind})
        if(adds_notice)
            list(APPEND notice_generators ${generator})
        endif()
        string(CONFIGURE "${name}" name @ONLY)
        string(CONFIGURE "${prefix}" prefix @ONLY)
        set(program_folder "${prefix}/${SIGPROBE_PROGRAM_DIR}")
        if(SIGPROBE_PROGRAM_DIR STREQUAL ".")
            set(program_folder "${prefix}")
        endif()
        set(SIGPROBE_RELEASE_FILE_NAME_${kind} "${name}" PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_GENERATOR_${kind} ${generator} PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_PREFIX_${kind} "${prefix}" PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_PROGRAM_FOLDER_${kind} "${program_folder}" PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_ADDS_NOTICE_${kind} ${adds_notice} PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_SIGNING_${kind} ${signing} PARENT_SCOPE)
        set(SIGPROBE_RELEASE_FILE_OWNERS_${kind} ${owners} PARENT_SCOPE)
    endforeach()
    set(SIGPROBE_NOTICE_GENERATORS "${notice_generators}" PARENT_SCOPE)
    set(SIGPROBE_RELEASE_FILES ${kinds} PARENT_SCOPE)
endfunction()
sigprobe_release_names()

# Where the papers lie in the install tree: beside the program on Windows.
set(SIGPROBE_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${SIGPROBE_PACKAGE}")
if(SIGPROBE_SYSTEM STREQUAL "windows")
    set(SIGPROBE_DOC_DIR .)
endif()

# The lintian override the static build's package carries, as a path in the install tree;
# "" where it carries none. Only lintian before 2.136 needs it (LintianOverride.cmake), and the
# package carries it for the lintian of the system that makes it.
include(${CMAKE_CURRENT_LIST_DIR}/LintianOverride.cmake)
set(SIGPROBE_LINTIAN_OVERRIDES "")
if(SIGPROBE_STATIC AND "deb" IN_LIST SIGPROBE_RELEASE_FILES)
    sigprobe_lintian_needs_static_pie_override(needs_override)
    if(needs_override)
        set(SIGPROBE_LINTIAN_OVERRIDES "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides/${SIGPROBE_PACKAGE}")
    endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ReleaseOwnFiles.cmake)

# A JSON string of a CMake value.
function(sigprobe_json_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# sigprobe_json_object(OUT KEY VALUE...) sets OUT to a JSON object of those string values.
function(sigprobe_json_object out)
    set(object "{}")
    while(ARGN)
        list(POP_FRONT ARGN key value)
        sigprobe_json_string(value "${value}")
        string(JSON object SET "${object}" "${key}" "${value}")
    endwhile()
    set(${out} "${object}" PARENT_SCOPE)
endfunction()

# sigprobe_write_build_description(PATH) writes this build's facts and the names of what it
# releases to PATH.
function(sigprobe_write_build_description path)
    set(glibc_floor "")
    if(SIGPROBE_C_LIBRARY STREQUAL "glibc" AND NOT SIGPROBE_STATIC)
        set(glibc_floor ${SIGPROBE_GLIBC_FLOOR})
    endif()

    set(files "[]")
    foreach(kind IN LISTS SIGPROBE_RELEASE_FILES)
        sigprobe_json_object(file kind "${kind}" name "${SIGPROBE_RELEASE_FILE_NAME_${kind}}"
            prefix "${SIGPROBE_RELEASE_FILE_PREFIX_${kind}}"
            program_folder "${SIGPROBE_RELEASE_FILE_PROGRAM_FOLDER_${kind}}"
            signing "${SIGPROBE_RELEASE_FILE_SIGNING_${kind}}"
            owners "${SIGPROBE_RELEASE_FILE_OWNERS_${kind}}")
        set(adds_notice false)
        if(SIGPROBE_RELEASE_FILE_ADDS_NOTICE_${kind})
            set(adds_notice true)
        endif()
        string(JSON file SET "${file}" adds_notice ${adds_notice})
        string(JSON index LENGTH "${files}")
        string(JSON files SET "${files}" ${index} "${file}")
    endforeach()

    # A list would split into the object's keys and values.
    list(JOIN SIGPROBE_PE_FLAG_NAMES " " pe_flags)

    set(instruction_sets "[]")
    foreach(row IN LISTS SIGPROBE_INSTRUCTION_SETS)
        string(REGEX REPLACE " +" ";" row "${row}")
        list(GET row 0 name)
        list(GET row 5 deb_arch)
        list(GET row 9 qemu_cpu)
        list(GET row 16 qemu_system)
        sigprobe_json_object(set name ${name} deb_arch ${deb_arch} qemu_cpu ${qemu_cpu} qemu_system ${qemu_system})
        string(JSON index LENGTH "${instruction_sets}")
        string(JSON instruction_sets SET "${instruction_sets}" ${index} "${set}")
    endforeach()

    set(version "${PROJECT_VERSION}")
    sigprobe_release_own_files(own_files "${version}")
    sigprobe_json_object(release ${own_files})

    sigprobe_json_object(description
        preset "${SIGPROBE_PRESET}"
        system ${SIGPROBE_SYSTEM}
        arch ${SIGPROBE_ARCH}
        c_library ${SIGPROBE_C_LIBRARY}
        elf_machine "${SIGPROBE_ELF_MACHINE}"
        rpm_isa ${SIGPROBE_RPM_ISA}
        qemu_user ${SIGPROBE_QEMU_USER}
        qemu_cpu ${SIGPROBE_QEMU_CPU}
        tracer ${SIGPROBE_TRACER}
        pe_format "${SIGPROBE_PE_FORMAT}"
        pe_flags "${pe_flags}"
        manifest_arch "${SIGPROBE_MANIFEST_ARCH}"
        windows_floor "${SIGPROBE_WINDOWS_FLOOR}"
        wine_arch "${SIGPROBE_WINE_ARCH}"
        wine_oldest "${SIGPROBE_WINE_OLDEST}"
        objdump "${CMAKE_OBJDUMP}"
        summary "${PROJECT_DESCRIPTION}"
        doc_folder "${SIGPROBE_DOC_DIR}"
        lintian_overrides "${SIGPROBE_LINTIAN_OVERRIDES}"
        glibc_floor "${glibc_floor}"
        version "${version}"
        vendor "${SIGPROBE_VENDOR}"
        contact "${SIGPROBE_CONTACT}"
        homepage "${PROJECT_HOMEPAGE_URL}"
        package ${SIGPROBE_PACKAGE}
        rpm_release "${SIGPROBE_RPM_RELEASE}"
        deb_arch "${SIGPROBE_DEB_ARCH}"
        rpm_arch "${SIGPROBE_RPM_ARCH}")
    set(static false)
    if(SIGPROBE_STATIC)
        set(static true)
    endif()
    string(JSON description SET "${description}" static ${static})
    string(JSON description SET "${description}" files "${files}")
    string(JSON description SET "${description}" release "${release}")
    string(JSON description SET "${description}" instruction_sets "${instruction_sets}")
    # Written only when it changes, so that what reads it is not made again for nothing.
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL "${description}\n")
        file(WRITE "${path}" "${description}\n")
    endif()
endfunction()

sigprobe_write_build_description("${CMAKE_BINARY_DIR}/sigprobe-build.json")
