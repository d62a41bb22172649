# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# The release packages made from the install tree (InstallTree.cmake): one for each kind of
# file the build releases (ReleaseNames.cmake). Packages are made from the install tree only,
# but for the notice and licence texts of embedded libraries, which the archives carry and the
# Debian package leaves to /usr/share/common-licenses.
include(${CMAKE_CURRENT_LIST_DIR}/InstallTree.cmake)

set(CPACK_PACKAGE_NAME ${SIGPROBE_PACKAGE})
set(CPACK_PACKAGE_FILE_NAME "${SIGPROBE_ARCHIVE_FOLDER}")
set(CPACK_PACKAGE_VENDOR "${SIGPROBE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${SIGPROBE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as package managers show them on a terminal. The second
# paragraph says which build this is and when to take the other, so that people who find both
# packages can tell them apart.
if(SIGPROBE_STATIC)
    string(JOIN "\n" which_build
        "This is the static build: one program that needs no library at all. Choose it"
        "where the system's C library is older than the GNU C Library ${SIGPROBE_GLIBC_FLOOR}, or is"
        "another C library; elsewhere the dynamic build, package sigprobe, does the same"
        "with the system's C library.")
else()
    string(JOIN "\n" which_build
        "This is the dynamic build: it uses the system's C library and needs the GNU C"
        "Library ${SIGPROBE_GLIBC_FLOOR} or later. Where the C library is older or another one,"
        "choose the static build instead: the Debian package sigprobe-static, or an"
        "archive whose name ends in -static.")
endif()
string(JOIN "\n" package_description
    "sigprobe executes the x86 CPUID instruction for leaf 0x80000001 and prints"
    "the extended processor signature it returns in EAX, in hexadecimal, twice"
    "under two labels. It exits with status 1 when the signature is exactly"
    "0x00060F81 and with status 0 otherwise, so that scripts and test benches can"
    "tell whether they run on the expected processor. It takes no options and"
    "reads no files, environment or configuration."
    ""
    "${which_build}")
# The summary line comes first by itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${package_description}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${package_description}")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

# One CPack generator for each file this build releases.
set(CPACK_GENERATOR "")
foreach(kind IN LISTS SIGPROBE_RELEASE_FILES)
    list(APPEND CPACK_GENERATOR ${SIGPROBE_RELEASE_FILE_GENERATOR_${kind}})
endforeach()

if(NOT WIN32)
    set(CPACK_DEBIAN_FILE_NAME "${SIGPROBE_RELEASE_FILE_NAME_deb}")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SIGPROBE_DEB_ARCH})
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SIGPROBE_CONTACT}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
    set(CPACK_DEBIAN_PACKAGE_SOURCE sigprobe)
    if(SIGPROBE_STATIC)
        # Versioned, so that it also satisfies a dependency on some version of sigprobe.
        set(CPACK_DEBIAN_PACKAGE_PROVIDES "sigprobe (= ${PROJECT_VERSION})")
        set(CPACK_DEBIAN_PACKAGE_CONFLICTS sigprobe)
        set(CPACK_DEBIAN_PACKAGE_REPLACES sigprobe)
    else()
        # libc is the one library the program needs, and the floor the newest symbol version
        # it may use. Stated here, not by dpkg-shlibdeps: on an amd64 machine that would name the
        # i386 build's libc after amd64's multilib package, which i386 systems do not have.
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${SIGPROBE_GLIBC_FLOOR})")
    endif()

    set(CPACK_RPM_FILE_NAME "${SIGPROBE_RELEASE_FILE_NAME_rpm}")
    set(CPACK_RPM_PACKAGE_RELEASE ${SIGPROBE_RPM_RELEASE})
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${SIGPROBE_RPM_ARCH})
    set(CPACK_RPM_PACKAGE_LICENSE MIT)
    set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
    set(CPACK_RPM_PACKAGE_URL "${PROJECT_HOMEPAGE_URL}")
    set(CPACK_RPM_CHANGELOG_FILE "${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog")
    set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
    # Installed where the system looks for it, as distributions want an ordinary package: CPack
    # makes an rpm relocatable where either setting asks for it, and the first does by default.
    set(CPACK_PACKAGE_RELOCATABLE OFF)
    set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
    # The every-processor command pins each run with util-linux's taskset. The Debian packages
    # need not say so: util-linux is essential there, and Debian wants no dependency on an
    # essential package. rpm systems ship taskset in packages of different names
    # (util-linux, util-linux-core), so the rpm requires the command itself.
    set(CPACK_RPM_PACKAGE_REQUIRES "/usr/bin/taskset")
    # The licence stays where documentation is left out (rpm --excludedocs, tsflags=nodocs).
    set(CPACK_RPM_USER_FILELIST "%license /usr/${SIGPROBE_DOC_DIR}/copyright")
    # The system owns these folders; the package owns only what it puts in them.
    set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
        /usr/share/man /usr/share/man/man1 /usr/share/doc)
    # The same commit gives the same rpm: build time and file times from SOURCE_DATE_EPOCH,
    # no build host name, no build-id links beyond the files the .deb holds. No space is set
    # aside for a signature: rpmsign --delsign does not give back space a signature took from
    # it, and without any it gives back the unsigned package byte for byte. rpm 6 makes its own
    # format by default, whose signature rpm 4 does not see: rpm 4.18 checks only its digests.
    # In rpm's version 4 format every rpm from 4.18 to 6 checks the signature; older rpm
    # ignores the macro and makes that format anyway.
    set(CPACK_RPM_SPEC_MORE_DEFINE
        "%define packager ${SIGPROBE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define __gpg_reserved_space 0
%define _rpmformat 4")
endif()

# Read by cpack itself: the archives gain the notice and licence texts, the Debian package
# its Built-Using field.
set(CPACK_SIGPROBE_NOTICE_DIR "${embedded_dir}/notice")
set(CPACK_SIGPROBE_DOC_DIR "${SIGPROBE_DOC_DIR}")
set(CPACK_SIGPROBE_BUILT_USING_FILE "${embedded_dir}/built-using")
set(CPACK_SIGPROBE_NOTICE_GENERATORS "${SIGPROBE_NOTICE_GENERATORS}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebBuiltUsing.cmake")
# Read by cpack too: the programs of the files whose kind says so are signed with Authenticode
# before they are packed, where the release command gives a certificate.
set(CPACK_SIGPROBE_AUTHENTICODE_GENERATORS "${SIGPROBE_AUTHENTICODE_GENERATORS}")
set(CPACK_SIGPROBE_PROGRAM "sigprobe${CMAKE_EXECUTABLE_SUFFIX}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/AuthenticodeSign.cmake")

include(CPack)
