#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/scripts/windows_runtime.sh FOLDER CURRENT TREE...
# Makes, once, the Windows runtime in which the tests start Windows programs
# (tests/scripts/windows_run.sh):
#
#   FOLDER/root                 a Debian 13 root with Wine, both halves, and qemu-user, from
#                               this machine's Debian mirror. Debian 13's whatever this machine
#                               runs: Debian 12's Wine 8 does not start under its qemu 7.2.
#   FOLDER/prefix-KIND-VERSION  a Wine prefix of that kind (win32 or win64, as WINEARCH names
#                               them) that plays that Windows version (winecfg's names: winxp,
#                               winxp64, win10, ...), made on an emulated processor.
#
# The prefixes are those the Windows builds among the build trees TREE... run in, as each
# describes itself: of its kind, one for the oldest Windows it is made for and one for CURRENT.
#
# Nothing is installed on this machine, and no root is needed. Run by an ordinary user,
# mmdebstrap makes the root in a user namespace of its own, where the user's subordinate ids
# (/etc/subuid, /etc/subgid) stand for the root's users; run by root, it makes it directly.
# Either way the root comes as a tarball, unpacked as this process's own files, so that the
# runs, in a namespace where this process alone is root, may use all of it.
#
# SIGPROBE_WINDOWS_RUNTIME_CACHE=CACHE, a folder of the caller's choosing, keeps the runtime
# for every build folder and checkout of this machine: it is made once into CACHE/KEY, and
# FOLDER becomes a link to it. KEY stands for what the runtime is made from, written out in
# CACHE/KEY/made-from once the root is complete: this script's and tests/scripts/windows_run.sh's
# (which makes the prefixes) SHA-256, the Debian release, the mirror, and the SHA-256 of the
# mirror's InRelease for that release, which names every package it serves. Each run reads
# that InRelease anew and takes the runtime only where made-from says the same, word for
# word; when anything of it changes, the runtime is made anew under another KEY (earlier ones
# stay until the caller removes them). Without the setting the runtime is made into FOLDER.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=tools/targets.sh
source "$here/../../tools/targets.sh"
current=$2
release=trixie
mirror=""

cache=${SIGPROBE_WINDOWS_RUNTIME_CACHE:-}
if [[ -n $cache ]]; then
    mirror=$(bash "$here/debian_mirror.sh")
    inrelease=$(mktemp)
    trap 'rm -f "$inrelease"' EXIT
    /usr/lib/apt/apt-helper download-file "$mirror/dists/$release/InRelease" "$inrelease" >/dev/null \
        || { echo "windows_runtime: cannot read $mirror/dists/$release/InRelease, which says whether the runtime in $cache is current"; exit 1; }
    made_from=$(
        cd "$here" && sha256sum windows_runtime.sh windows_run.sh
        echo "Debian $release from $mirror, InRelease $(sha256sum <"$inrelease" | cut -d ' ' -f 1)"
    )
    # shellcheck source=tests/scripts/windows_runtime_cache.sh
    source "$here/windows_runtime_cache.sh"
    runtime_cache_entry "$cache" "$made_from" "$1"
    echo "runtime: $entry, made from:"
    echo "$made_from"
elif [[ -L $1 ]]; then
    # A link to a cache that this run is not given: the runtime of this folder's own instead.
    rm "$1"
fi
folder=$(mkdir -p "$1" && cd "$1" && pwd -P)
shift 2

prefixes=()
for tree in "$@"; do
    if [[ $(build_fact "$tree" .system) == windows ]]; then
        kind=$(build_fact "$tree" .wine_arch)
        prefixes+=("$kind-$(build_fact "$tree" .wine_oldest)" "$kind-$current")
    fi
done

if [[ ! -x $folder/root/usr/lib/wine/wine || ! -x $folder/root/usr/lib/wine/wine64 ]]; then
    command -v mmdebstrap >/dev/null || { echo "windows_runtime: mmdebstrap is missing (the test command installs it)"; exit 2; }
    mode=root
    if [[ $(id -u) -ne 0 ]]; then
        mode=unshare
        user=$(id -un)
        for ids in /etc/subuid /etc/subgid; do
            grep -q "^$user:" "$ids" \
                || { echo "windows_runtime: $ids gives $user no subordinate ids, which mmdebstrap needs to make the root" \
                    "without root (root adds them: usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $user)"; exit 2; }
        done
    fi
    [[ -n $mirror ]] || mirror=$(bash "$here/debian_mirror.sh")
    part=$folder/root.part
    rm -rf "$part"
    mkdir "$part"
    # Wine's 32- and 64-bit halves and of qemu-user's emulators only those for them; no
    # documentation. The devices come from this machine when the root is used.
    mmdebstrap --mode="$mode" --variant=apt --architectures=amd64,i386 --include=wine,wine64,wine32:i386,qemu-user \
        --aptopt='APT::Install-Recommends "false"' \
        --dpkgopt='path-exclude=/usr/bin/qemu-*' --dpkgopt='path-include=/usr/bin/qemu-i386' \
        --dpkgopt='path-include=/usr/bin/qemu-x86_64' \
        --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/locale/*' \
        "$release" - "$mirror" 2>"$folder/mmdebstrap.log" \
        | tar -x --no-same-owner --exclude='./dev/*' -C "$part" \
        || { tail -n 5 "$folder/mmdebstrap.log"; echo "windows_runtime: mmdebstrap of Debian $release with Wine and qemu failed"; exit 1; }
    mv "$part" "$folder/root"
    if [[ -n $cache ]]; then
        echo "$made_from" >"$folder/made-from"
    fi
fi
echo "root: Debian $(cat "$folder/root/etc/debian_version"), $(dpkg-query --admindir="$folder/root/var/lib/dpkg" -W -f '${Package} ${Version}, ' wine32:i386 wine64 qemu-user | sed 's/, $//')"

# make_prefix NAME makes the prefix of that name, once; each in runs and namespaces of its own.
make_prefix() {
    local name=$1 version prefix
    version=${name#*-}
    prefix=$folder/prefix-$name
    [[ -f $prefix.made ]] && return 0
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # The value winecfg -v sets: under qemu, winecfg ends with status 0 without saving it.
    # shellcheck disable=SC2016 # expanded by the shell inside the runtime
    bash "$here/windows_run.sh" --make-prefix "$folder" "$name" emulated sh -c \
        'wine wineboot -i && wine reg add "HKCU\\Software\\Wine" /v Version /d "$1" /f && wineserver -w' \
        sh "$version" >"$prefix.log" 2>&1 \
        || { tail -n 5 "$prefix.log"; echo "windows_runtime: making the prefix $name failed"; return 1; }
    grep -qx "\"Version\"=\"$version\"" "$prefix/user.reg" \
        || { echo "windows_runtime: the prefix $name does not play $version (no \"Version\"=\"$version\" in user.reg)"; return 1; }
    # What Windows says it is, in cmd's own words.
    bash "$here/windows_run.sh" "$folder" "$name" emulated wine cmd /c ver 2>/dev/null | tr -d '\r' \
        | sed '/^$/d' >"$prefix.part"
    mv "$prefix.part" "$prefix.made"
}

# The prefixes are made side by side: each spends most of its time in one emulated process.
jobs=()
for name in "${prefixes[@]}"; do
    make_prefix "$name" &
    jobs+=("$!")
done
failed=0
for job in "${jobs[@]}"; do
    wait "$job" || failed=1
done
((failed == 0)) || exit 1
for name in "${prefixes[@]}"; do
    echo "prefix-$name: $(cat "$folder/prefix-$name.made"), $(du -sh "$folder/prefix-$name" | cut -f 1)"
done
echo "root: $(du -sh "$folder/root" | cut -f 1)"
