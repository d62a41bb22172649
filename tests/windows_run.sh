#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/windows_run.sh [--make-prefix] FOLDER KIND-VERSION emulated|native COMMAND [ARGUMENT...]
# Runs COMMAND (wine, wineboot, ...) in the Windows runtime that tests/windows_runtime.sh
# made in FOLDER, with the Wine prefix FOLDER/prefix-KIND-VERSION, in the current folder, and
# ends with COMMAND's status; 125 when the run could not be set up. wine is the loader of
# the prefix's kind: win32 or win64.
#
#   emulated  every i386 program, Wine's own included, runs under the root's qemu-i386, on
#             the processor QEMU_CPU names (qemu's default where it is unset); in a win64
#             prefix so does every x86-64 program, under qemu-x86_64. The emulators are
#             registered in a binfmt_misc instance of this run's own: Linux 6.7 and later
#             give each user namespace its own.
#   native    programs run as this kernel runs them.
#
# The run has user, mount and pid namespaces of its own, so nothing is registered with or
# mounted on this machine, and whatever Wine starts (its server, its services) ends with
# COMMAND. The prefix is seen through an overlay that vanishes with the run: runs side by
# side never meet, and the prefix stays as it was made. --make-prefix writes to the prefix.
set -euo pipefail
make_prefix=no
if [[ ${1:-} == --make-prefix ]]; then
    make_prefix=yes
    shift
fi
(($# >= 4)) || { sed -n '4,15p' "$0" >&2; exit 125; }
folder=$(cd "$1" && pwd) prefix=$2 mode=$3
shift 3
case $mode in emulated | native) ;; *) echo "windows_run: no such mode: $mode" >&2; exit 125 ;; esac
# Debian's Wine loader of each kind of prefix, and whether its programs include x86-64 ones.
case ${prefix%%-*} in
    win32) loader=/usr/lib/wine/wine x86_64_programs=no ;;
    win64) loader=/usr/lib/wine/wine64 x86_64_programs=yes ;;
    *) echo "windows_run: no Wine loader known for the prefix kind of $prefix" >&2; exit 125 ;;
esac
root=$folder/root
[[ -x $root$loader ]] || { echo "windows_run: no Windows runtime with $loader in $folder (tests/windows_runtime.sh makes it)" >&2; exit 125; }
# The sources, the builds and the runtime: the paths the tests name mean the same inside.
project=$(cd "$(dirname "$0")/.." && pwd)

# chroot is in sbin, which an ordinary user's PATH often lacks.
PATH=$PATH:/usr/sbin:/sbin
# The run has a /tmp of its own, gone with it; the caller's TMPDIR is no folder in the root.
unset TMPDIR
# The prefix's kind is Wine's WINEARCH: where both halves of Wine are there, a prefix made
# without it would be a 64-bit one whatever loader made it.
export WINEPREFIX=$folder/prefix-$prefix WINEARCH=${prefix%%-*} WINEDEBUG=-all
# No downloads of Mono or Gecko, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# unshare ends with status 1 when it cannot make the namespaces: say so with a status that
# no program of ours ends with.
unshare --user --map-root-user true || { echo "windows_run: this process cannot make a user namespace" >&2; exit 125; }

# shellcheck disable=SC2016 # expanded by the shells inside the namespaces
exec unshare --user --map-root-user --mount --propagation private --pid --fork --kill-child -- bash -c '
    set -euo pipefail
    trap "exit 125" ERR
    root=$1 project=$2 mode=$3 make_prefix=$4 work=$5 loader=$6 x86_64_programs=$7
    shift 7
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    mkdir -p "$root$project" "$root/tmp/prefix/changes" "$root/tmp/prefix/work" "$root/tmp/bin"
    # wine is the loader of the prefix'"'"'s kind, by its own name: Wine starts new processes
    # through the loader it was started as (WINELOADER), which a link named wine would hide.
    printf "#!/bin/sh\nWINELOADER=%s exec %s \"\$@\"\n" "$loader" "$loader" >"$root/tmp/bin/wine"
    chmod +x "$root/tmp/bin/wine"
    mount --bind "$project" "$root$project"
    if [[ $make_prefix == no ]]; then
        mount -t overlay overlay \
            -o "lowerdir=$WINEPREFIX,upperdir=$root/tmp/prefix/changes,workdir=$root/tmp/prefix/work" "$root$WINEPREFIX"
    fi
    if [[ $mode == emulated ]]; then
        mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
    fi
    # Registered from inside the root, so that qemu is the root'"'"'s own (binfmt opens it then).
    # Debian builds its x86-64 programs, Wine'"'"'s included, for the System V ABI (byte 7 of the
    # ELF header is 0), and qemu-x86_64, static, for GNU/Linux (3): matching on that byte hands
    # every x86-64 program but the emulator itself to the emulator.
    exec chroot "$root" /bin/sh -c '"'"'
        if [ "$1" = emulated ]; then
            cat /usr/share/qemu/binfmt.d/qemu-i386.conf >/proc/sys/fs/binfmt_misc/register || exit 125
            if [ "$3" = yes ]; then
                if [ "$(od -An -tx1 -j7 -N1 /usr/bin/qemu-x86_64)" = " 00" ]; then
                    echo "windows_run: /usr/bin/qemu-x86_64 is built for the System V ABI, which its binfmt line hands to itself" >&2
                    exit 125
                fi
                printf "%s\\n" ":qemu-x86_64:M::\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x3e\\x00:\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\xff\\xff:/usr/bin/qemu-x86_64:F" \
                    >/proc/sys/fs/binfmt_misc/register || exit 125
            fi
        fi
        cd "$2" || exit 125
        shift 3
        PATH=/tmp/bin:$PATH exec "$@"
    '"'"' sh "$mode" "$work" "$x86_64_programs" "$@"
' bash "$root" "$project" "$mode" "$make_prefix" "$PWD" "$loader" "$x86_64_programs" "$@"
