#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/windows_run.sh [--make-prefix] FOLDER VERSION emulated|native COMMAND [ARGUMENT...]
# Runs COMMAND (wine, wineboot, ...) in the Windows runtime that tests/windows_runtime.sh
# made in FOLDER, with the Wine prefix FOLDER/prefix-VERSION, in the current folder, and
# ends with COMMAND's status; 125 when the run could not be set up.
#
#   emulated  every i386 program, Wine's own included, runs under the root's qemu-i386, on
#             the processor QEMU_CPU names (qemu's default where it is unset). qemu-i386 is
#             registered, with qemu's own binfmt line, in a binfmt_misc instance of this
#             run's own: Linux 6.7 and later give each user namespace its own.
#   native    i386 programs run as this kernel runs them.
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
(($# >= 4)) || { sed -n '4,16p' "$0" >&2; exit 125; }
folder=$(cd "$1" && pwd) version=$2 mode=$3
shift 3
case $mode in emulated | native) ;; *) echo "windows_run: no such mode: $mode" >&2; exit 125 ;; esac
root=$folder/root
[[ -x $root/usr/lib/wine/wine ]] || { echo "windows_run: no Windows runtime in $folder (tests/windows_runtime.sh makes it)" >&2; exit 125; }
# The sources, the builds and the runtime: the paths the tests name mean the same inside.
project=$(cd "$(dirname "$0")/.." && pwd)

# chroot is in sbin, which an ordinary user's PATH often lacks.
PATH=$PATH:/usr/sbin:/sbin
# The run has a /tmp of its own, gone with it; the caller's TMPDIR is no folder in the root.
unset TMPDIR
export WINEPREFIX=$folder/prefix-$version WINEDEBUG=-all
# No downloads of Mono or Gecko, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# unshare ends with status 1 when it cannot make the namespaces: say so with a status that
# no program of ours ends with.
unshare --user --map-root-user true || { echo "windows_run: this process cannot make a user namespace" >&2; exit 125; }

# shellcheck disable=SC2016 # expanded by the shells inside the namespaces
exec unshare --user --map-root-user --mount --propagation private --pid --fork --kill-child -- bash -c '
    set -euo pipefail
    trap "exit 125" ERR
    root=$1 project=$2 mode=$3 make_prefix=$4 work=$5
    shift 5
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    mkdir -p "$root$project" "$root/tmp/prefix/changes" "$root/tmp/prefix/work"
    mount --bind "$project" "$root$project"
    if [[ $make_prefix == no ]]; then
        mount -t overlay overlay \
            -o "lowerdir=$WINEPREFIX,upperdir=$root/tmp/prefix/changes,workdir=$root/tmp/prefix/work" "$root$WINEPREFIX"
    fi
    if [[ $mode == emulated ]]; then
        mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
    fi
    # Registered from inside the root, so that qemu is the root'"'"'s own (binfmt opens it then).
    exec chroot "$root" /bin/sh -c '"'"'
        if [ "$1" = emulated ]; then
            cat /usr/share/qemu/binfmt.d/qemu-i386.conf >/proc/sys/fs/binfmt_misc/register || exit 125
        fi
        cd "$2" || exit 125
        shift 2
        exec "$@"
    '"'"' sh "$mode" "$work" "$@"
' bash "$root" "$project" "$mode" "$make_prefix" "$PWD" "$@"
