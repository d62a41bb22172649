#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/windows_runtime.sh FOLDER VERSION...
# Makes, once, the Windows runtime in which the tests start Windows programs
# (tests/windows_run.sh):
#
#   FOLDER/root            a Debian 13 root with Wine's 32-bit half and qemu-user, from this
#                          machine's Debian mirror. Debian 13's whatever this machine runs:
#                          Debian 12's Wine 8 does not start under its qemu 7.2.
#   FOLDER/prefix-VERSION  a Wine prefix that plays that Windows version (winecfg's names:
#                          winxp, win10, ...), made on an emulated processor.
#
# Nothing is installed on this machine: apt runs inside the root, in a mount namespace of
# its own, so that the root's /proc goes away with it. Making the root takes root.
set -euo pipefail
here=$(dirname "$0")
folder=$(mkdir -p "$1" && cd "$1" && pwd)
shift
release=trixie

if [[ ! -x $folder/root/usr/lib/wine/wine ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "windows_runtime: making the Debian root of the Windows runtime takes root"; exit 2; }
    command -v debootstrap >/dev/null || { echo "windows_runtime: debootstrap is missing (the test command installs it)"; exit 2; }
    mirror=$(bash "$here/debian_mirror.sh")
    part=$folder/root.part
    rm -rf "$part"
    debootstrap --variant=minbase "$release" "$part" "$mirror" >"$folder/debootstrap.log" 2>&1 \
        || { tail -n 5 "$folder/debootstrap.log"; echo "windows_runtime: debootstrap of Debian $release failed"; exit 1; }
    # Of qemu-user's emulators only the one for i386; no documentation.
    cat >"$part/etc/dpkg/dpkg.cfg.d/windows-runtime" <<'EXCLUDES'
path-exclude=/usr/bin/qemu-*
path-include=/usr/bin/qemu-i386
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/locale/*
EXCLUDES
    cp /etc/resolv.conf "$part/etc/resolv.conf"
    # shellcheck disable=SC2016 # expanded by the shell inside the namespace
    unshare --mount --propagation private --pid --fork --kill-child -- sh -c '
        mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            DEBIAN_FRONTEND=noninteractive sh -c "dpkg --add-architecture i386 && apt-get update -q \
                && apt-get install -y -q --no-install-recommends wine wine32:i386 qemu-user \
                && apt-get clean && rm -rf /var/lib/apt/lists/*"' sh "$part" >"$folder/install.log" 2>&1 \
        || { tail -n 5 "$folder/install.log"; echo "windows_runtime: installing Wine and qemu in the root failed"; exit 1; }
    mv "$part" "$folder/root"
fi
echo "root: Debian $(cat "$folder/root/etc/debian_version"), $(dpkg-query --admindir="$folder/root/var/lib/dpkg" -W -f '${Package} ${Version}, ' wine32:i386 qemu-user | sed 's/, $//')"

for version in "$@"; do
    prefix=$folder/prefix-$version
    if [[ ! -f $prefix.made ]]; then
        rm -rf "$prefix"
        mkdir -p "$prefix"
        # The value winecfg -v sets: under qemu, winecfg ends with status 0 without saving it.
        # shellcheck disable=SC2016 # expanded by the shell inside the runtime
        bash "$here/windows_run.sh" --make-prefix "$folder" "$version" emulated sh -c \
            'wineboot -i && wine reg add "HKCU\\Software\\Wine" /v Version /d "$1" /f && wineserver -w' \
            sh "$version" >"$prefix.log" 2>&1 \
            || { tail -n 5 "$prefix.log"; echo "windows_runtime: making the prefix for $version failed"; exit 1; }
        grep -qx "\"Version\"=\"$version\"" "$prefix/user.reg" \
            || { echo "windows_runtime: the prefix does not play $version (no \"Version\"=\"$version\" in user.reg)"; exit 1; }
        # What Windows says it is, in cmd's own words.
        bash "$here/windows_run.sh" "$folder" "$version" emulated wine cmd /c ver 2>/dev/null | tr -d '\r' \
            | sed '/^$/d' >"$prefix.part"
        mv "$prefix.part" "$prefix.made"
    fi
    echo "prefix-$version: $(cat "$prefix.made"), $(du -sh "$prefix" | cut -f 1)"
done
echo "root: $(du -sh "$folder/root" | cut -f 1)"
