#!/usr/bin/env bash
# Installs what the tests need on a fresh Debian 12 machine, makes a release of every target
# (tools/release.sh: warnings as errors, every package in dist/), runs the static checks and
# then every test. Leaves the machine as it found it, but for the packages it installs and
# the build/ and dist/ folders.
#
# SIGPROBE_WINE=auto|on|off decides whether the Windows build also runs under Wine.
# auto (the default) runs it where this kernel executes i386 programs itself: Wine's
# 32-bit half is an i386 program, and under qemu-i386 it takes minutes to start, if at all.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

install_missing "${release_packages[@]}" libgtest-dev qemu-user valgrind hyperfine clang-tidy cppcheck groff-base \
    lintian rpmlint cpio libimage-exiftool-perl

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
bash tools/release.sh

# The test driver starts i386 programs through qemu-i386 itself where the kernel cannot run them.
kernel_runs_i386=yes
i386_check=$(bash tests/i386_runs_natively.sh build/linux-x86/sigprobe) || kernel_runs_i386=no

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
elif [[ $kernel_runs_i386 == no ]]; then
    echo "NOTE: the Windows build is checked (headers, resources, install, zip) but not run: i386 programs" \
        "do not run natively here ($i386_check), so Wine could only run emulated. SIGPROBE_WINE=on forces it."
else
    echo "NOTE: the Windows build is checked (headers, resources, install, zip) but not run: SIGPROBE_WINE=$wine."
fi

cmake --preset linux-x64 -DSIGPROBE_WARNINGS_AS_ERRORS=ON -DSIGPROBE_TEST_DRIVER=ON \
    "-DSIGPROBE_TEST_TARGETS=$(IFS=";"; echo "${presets[*]}")" \
    -DSIGPROBE_WINE="$([[ $wine == on ]] && echo ON || echo OFF)"
cmake --build --preset linux-x64 --parallel "$(nproc)"

clang-tidy -p build/linux-x64 --quiet src/*.cpp
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --quiet src/

if [[ $wine == on ]]; then
    # One prefix for the whole run, made before any test starts a Windows program, and its
    # server stopped when the run ends, whichever way it ends.
    export WINEPREFIX=$PWD/build/linux-x64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineboot -i
    wineserver -w
fi

ctest --preset linux-x64 --parallel "$(nproc)"
