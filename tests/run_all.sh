#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Installs what the tests need on a fresh Debian 12 or 13 machine, makes a release of every
# target (tools/release.sh: warnings as errors, every package in dist/), signed with a key
# made for this run and removed again as soon as it has signed, builds the test
# driver (which builds every target in build/PRESET), runs the static checks and then every
# test: the program label first, then the release label, then the boots of real kernels.
# Leaves the machine as it found it, but for the packages it installs and the build/ and
# dist/ folders.
#
# SIGPROBE_WINE=auto|on|off decides whether the Windows build also runs under Wine.
# auto (the default) runs it where this kernel executes i386 programs itself: Wine's
# 32-bit half is an i386 program, and emulated it takes minutes to start, if at all.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
source tests/throwaway_key.sh

install_missing "${release_packages[@]}" "${signing_packages[@]}" libgtest-dev qemu-user qemu-system-x86 \
    clang-tidy cppcheck groff-base lintian rpmlint cpio libimage-exiftool-perl jq reuse shellcheck ansible-core

signing_home=$(mktemp -d)
trap 'remove_throwaway_key "$signing_home"' EXIT
signing_key=$(throwaway_key "$signing_home")
GNUPGHOME=$signing_home SIGPROBE_SIGNING_KEY=$signing_key bash tools/release.sh
remove_throwaway_key "$signing_home"

host=$(target_presets host=yes)
driver=(-DSIGPROBE_WARNINGS_AS_ERRORS=ON -DSIGPROBE_TEST_DRIVER=ON -DSIGPROBE_WINE=OFF)
cmake --preset "$host" "${driver[@]}"
cmake --build --preset "$host" --parallel "$(nproc)"

# The test driver starts i386 programs through qemu-i386 itself where the kernel does not run them.
i386_build=$(target_presets system=linux arch=i386 | head -n 1)
kernel_runs_i386=yes
i386_check=$(bash tests/i386_runs_natively.sh "build/$i386_build/sigprobe") || kernel_runs_i386=no

wine=${SIGPROBE_WINE:-auto}
[[ $wine == auto ]] && wine=$([[ $kernel_runs_i386 == yes ]] && echo on || echo off)
if [[ $wine == on ]]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root=()
        [[ $(id -u) -eq 0 ]] || as_root=(sudo)
        "${as_root[@]}" dpkg --add-architecture i386
        "${as_root[@]}" apt-get update
    fi
    install_missing wine wine32:i386
    cmake --preset "$host" "${driver[@]}" -DSIGPROBE_WINE=ON
    cmake --build --preset "$host" --parallel "$(nproc)"
elif [[ $kernel_runs_i386 == no ]]; then
    echo "NOTE: the Windows build is checked (headers, resources, install, zip) but not run: i386 programs" \
        "do not run natively here ($i386_check), so Wine could only run emulated. SIGPROBE_WINE=on forces it."
else
    echo "NOTE: the Windows build is checked (headers, resources, install, zip) but not run: SIGPROBE_WINE=$wine."
fi

reuse lint
bash tests/shellcheck_scripts.sh
clang-tidy -p "build/$host" --quiet src/*.cpp
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --quiet src/

ctest --preset "$host" --parallel "$(nproc)" --label-regex program
ctest --preset "$host" --parallel "$(nproc)" --label-regex release
ctest --preset "$host" --parallel "$(nproc)" --label-regex boot
