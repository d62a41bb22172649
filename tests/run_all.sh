#!/usr/bin/env bash
# Installs what the tests need on a fresh Debian 12 machine, builds and packages every
# target with warnings as errors, runs the static checks and then every test.
#
# SIGPROBE_WINE=auto|on|off decides whether the Windows build also runs under Wine.
# auto (the default) runs it where this kernel executes i386 programs itself: Wine's
# 32-bit half is an i386 program, and under qemu-i386 it takes minutes to start, if at all.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)

install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} > 0)); then
        "${as_root[@]}" apt-get update
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

install_missing cmake make g++ g++-multilib g++-mingw-w64-i686 libgtest-dev qemu-user valgrind hyperfine \
    clang-tidy cppcheck groff-base dpkg-dev binutils

presets=(linux-x86 windows-x86 linux-x64-static)
for preset in "${presets[@]}"; do
    cmake --preset "$preset" -DSIGPROBE_WARNINGS_AS_ERRORS=ON
    cmake --build --preset "$preset" --parallel "$(nproc)"
done

# Where the kernel cannot execute i386 programs, hand them to qemu-i386 so that the i386
# build still runs as a plain program. A handler left by an earlier run is switched off
# while the kernel itself is asked.
binfmt=/proc/sys/fs/binfmt_misc
[[ -e $binfmt/sigprobe-i386 ]] && echo 0 | "${as_root[@]}" tee "$binfmt/sigprobe-i386" >/dev/null
i386_status=0
build/linux-x86/sigprobe >/dev/null 2>&1 || i386_status=$?
kernel_runs_i386=yes
if ((i386_status > 1)); then
    kernel_runs_i386=no
    [[ -e $binfmt/register ]] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
    if [[ -e $binfmt/sigprobe-i386 ]]; then
        echo 1 | "${as_root[@]}" tee "$binfmt/sigprobe-i386" >/dev/null
    else
        printf '%s' ':sigprobe-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' \
            | "${as_root[@]}" tee "$binfmt/register" >/dev/null
    fi
elif [[ -e $binfmt/sigprobe-i386 ]]; then
    echo -1 | "${as_root[@]}" tee "$binfmt/sigprobe-i386" >/dev/null
fi

wine=${SIGPROBE_WINE:-auto}
[[ $wine == auto ]] && wine=$([[ $kernel_runs_i386 == yes ]] && echo on || echo off)
if [[ $wine == on ]]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${as_root[@]}" dpkg --add-architecture i386
        "${as_root[@]}" apt-get update
    fi
    install_missing wine wine32:i386
elif [[ $kernel_runs_i386 == no ]]; then
    echo "NOTE: the Windows build is checked (headers, install) but not run: this kernel cannot" \
        "execute i386 programs, so Wine could only run under qemu-i386. SIGPROBE_WINE=on forces it."
else
    echo "NOTE: the Windows build is checked (headers, install) but not run: SIGPROBE_WINE=$wine."
fi
wine_flag=$([[ $wine == on ]] && echo ON || echo OFF)

cmake --preset linux-x64 -DSIGPROBE_WARNINGS_AS_ERRORS=ON -DSIGPROBE_WINE="$wine_flag"
cmake --build --preset linux-x64 --parallel "$(nproc)"

for preset in linux-x64 "${presets[@]}"; do
    (cd "build/$preset" && cpack)
done

clang-tidy -p build/linux-x64 --quiet src/*.cpp
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --quiet src/

if [[ $wine == on ]]; then
    # One prefix for the whole run, made before any test starts a Windows program.
    export WINEPREFIX=$PWD/build/linux-x64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    wineboot -i
    wineserver -w
    trap 'wineserver -k || true' EXIT
fi

ctest --preset linux-x64 --parallel "$(nproc)"
