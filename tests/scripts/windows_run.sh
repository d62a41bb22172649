#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/scripts/windows_run.sh [--make-prefix|--session] FOLDER KIND-VERSION emulated|native COMMAND [ARGUMENT...]
#        tests/scripts/windows_run.sh --end-sessions FOLDER
# Runs COMMAND (wine, wineboot, ...) in the Windows runtime that tests/scripts/windows_runtime.sh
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
#
# --session runs COMMAND in the session of its prefix and mode: one set of namespaces, mounts
# and prefix overlay, with one persistent wineserver and Wine's own services, started with the
# first run that asks for it and joined by every later one (nsenter), so that a run starts only
# its own processes. Each run keeps its own standard input, output and error, folder,
# environment and status, and so its own processor and QEMU log: qemu-user reads QEMU_CPU and
# its log settings in each process it starts, and Wine's processes inherit them from the run.
# The server and services run on qemu's default processor, without a log. What they print goes
# to the session's log, FOLDER/sessions/PROJECT/NAME.log (a runtime may serve several checkouts).
# --end-sessions ends every session this project has in FOLDER, with all that runs in it.
set -euo pipefail
# end_session FILE ends the session that FILE names by its first process and user namespace,
# with all that runs in it; a process of that number that is not the session's is left alone.
end_session() {
    local pid namespace
    read -r pid namespace <"$1" || true
    if [[ -n ${pid:-} && $(readlink "/proc/$pid/ns/user" 2>/dev/null) == "$namespace" ]]; then
        kill -KILL "$pid"
    fi
    rm -f "$1"
}
# sessions_of_project prints the name of the folder of this project's sessions in a runtime,
# which several checkouts may share.
sessions_of_project() {
    (cd "$(dirname "$0")/../.." && pwd) | sha256sum | cut -c 1-16
}
make_prefix=no session=no
case ${1:-} in
    --make-prefix) make_prefix=yes && shift ;;
    --session) session=yes && shift ;;
    --end-sessions)
        sessions=$(cd "${2:?usage: windows_run.sh --end-sessions FOLDER}" && pwd -P)/sessions/$(sessions_of_project)
        for pid_file in "$sessions"/*.pid; do
            [[ ! -f $pid_file ]] || end_session "$pid_file"
        done
        exit 0
        ;;
esac
(($# >= 4)) || { sed -n '4,24p' "$0" >&2; exit 125; }
# The runtime's own path, where it lies, through any link to it (a cache's, say).
folder=$(cd "$1" && pwd -P) prefix=$2 mode=$3
shift 3
case $mode in emulated | native) ;; *) echo "windows_run: no such mode: $mode" >&2; exit 125 ;; esac
# Debian's Wine loader of each kind of prefix, and whether its programs include x86-64 ones.
case ${prefix%%-*} in
    win32) loader=/usr/lib/wine/wine x86_64_programs=no ;;
    win64) loader=/usr/lib/wine/wine64 x86_64_programs=yes ;;
    *) echo "windows_run: no Wine loader known for the prefix kind of $prefix" >&2; exit 125 ;;
esac
root=$folder/root
[[ -x $root$loader ]] || { echo "windows_run: no Windows runtime with $loader in $folder (tests/scripts/windows_runtime.sh makes it)" >&2; exit 125; }
# The sources, the builds and the runtime: the paths the tests name mean the same inside.
project=$(cd "$(dirname "$0")/../.." && pwd)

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

# What runs COMMAND in the root, in the current folder, in namespaces of its own.
namespaces=(unshare --user --map-root-user --mount --propagation private --pid --fork --kill-child --)
# shellcheck disable=SC2016 # expanded by the shells inside the namespaces
in_namespaces='
    set -euo pipefail
    trap "exit 125" ERR
    root=$1 project=$2 mode=$3 purpose=$4 work=$5 loader=$6 x86_64_programs=$7 folder=$8
    shift 8
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    mkdir -p "$root$project" "$root/tmp/prefix/changes" "$root/tmp/prefix/work" "$root/tmp/bin"
    # wine is the loader of the prefix'"'"'s kind, by its own name: Wine starts new processes
    # through the loader it was started as (WINELOADER), which a link named wine would hide.
    printf "#!/bin/sh\nWINELOADER=%s exec %s \"\$@\"\n" "$loader" "$loader" >"$root/tmp/bin/wine"
    chmod +x "$root/tmp/bin/wine"
    mount --bind "$project" "$root$project"
    # A runtime outside the project is seen at its own path too: the prefix is named by it.
    if [[ $folder != "$project"/* ]]; then
        mkdir -p "$root$folder"
        mount --bind "$folder" "$root$folder"
    fi
    if [[ $purpose != make-prefix ]]; then
        mount -t overlay overlay \
            -o "lowerdir=$WINEPREFIX,upperdir=$root/tmp/prefix/changes,workdir=$root/tmp/prefix/work" "$root$WINEPREFIX"
    fi
    if [[ $mode == emulated ]]; then
        mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
    fi
    if [[ $purpose == session ]]; then
        # The session is known outside by its first process, this one, and its user namespace;
        # the session says so, then that it is ready, on what is now its standard output.
        while read -r field value _; do
            if [[ $field == NSpid: ]]; then
                echo "$value $(readlink /proc/self/ns/user)"
            fi
        done </proc/self/status
        exec 3>&1 1>&2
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
'
if [[ $session == no ]]; then
    purpose=run
    [[ $make_prefix == no ]] || purpose=make-prefix
    exec "${namespaces[@]}" bash -c "$in_namespaces" bash "$root" "$project" "$mode" "$purpose" "$PWD" "$loader" \
        "$x86_64_programs" "$folder" "$@"
fi

# The sessions of this prefix and mode: each serves one run at a time, which holds
# its lock until it ends, so that runs side by side never meet (in the prefix's temporary
# files, say); a run takes the first that no other run holds, and starts it where it is not
# there yet.
sessions=$folder/sessions/$(sessions_of_project)
mkdir -p "$sessions"
kind=$prefix-$mode
number=0
while :; do
    name=$kind-$number
    exec {lock}>"$sessions/$name.lock"
    flock --nonblock "$lock" && break
    exec {lock}>&-
    number=$((number + 1))
done
nsenter=$(command -v nsenter)
# in_session PID COMMAND... runs COMMAND in the session whose first process is PID, in the
# current folder. nsenter reads its options in order: the target first, for the namespaces.
# --preserve-credentials: an ordinary user's namespace denies setgroups, which nsenter would
# otherwise call to become root there; the user is root there already, mapped so.
in_session() {
    local pid=$1
    shift
    "$nsenter" --target "$pid" --user --preserve-credentials --mount --pid --root --wdns="$PWD" -- "$@"
}
# joined says whether this run can join the session: it is there, and so is the current folder.
joined() {
    [[ -f $sessions/$name.pid ]] && read -r pid _ <"$sessions/$name.pid" \
        && in_session "$pid" /bin/true 2>/dev/null
}
# start_session starts the session, with Wine's server, which stays, and Wine's services, started
# by a first run of cmd: a run that joins later starts its own processes only, so nothing that
# lives on holds its output. The session's own output goes to its log. Its first process, the
# shell, waits on and on, which also reaps what the runs leave behind (start's children, say).
# None of qemu's settings of the run that starts it reach the session's own processes: they
# would run on that run's processor, and write to its QEMU log long after it.
start_session() {
    local ready line namespace qemu_settings
    qemu_settings=$(compgen -e QEMU_ || true)
    # One that cannot be joined is ended first. The session holds no run's lock.
    [[ ! -f $sessions/$name.pid ]] || end_session "$sessions/$name.pid"
    # shellcheck disable=SC2016,SC2086 # expanded by the shell inside the session; one name a word
    exec {ready}< <(cd "$project" && unset $qemu_settings && exec setsid "${namespaces[@]}" bash -c "$in_namespaces" bash "$root" "$project" \
        "$mode" session "$project" "$loader" "$x86_64_programs" "$folder" \
        /bin/sh -c 'wineserver -p 3>&- && wine cmd /c exit </dev/null 3>&- && echo ready >&3 && exec 3>&- && while :; do sleep 3600 & wait; done' \
        </dev/null 2>"$sessions/$name.log" {lock}>&-)
    if read -r pid namespace <&"$ready" && read -r line <&"$ready" && [[ $line == ready ]]; then
        echo "$pid $namespace" >"$sessions/$name.pid"
    fi
    exec {ready}<&-
}
if ! joined; then
    start_session
    if ! joined; then
        [[ ! -f $sessions/$name.pid ]] || end_session "$sessions/$name.pid"
        echo "windows_run: cannot join the session $name in $PWD (its log: $sessions/$name.log)" >&2
        exit 125
    fi
fi
PATH=/tmp/bin:$PATH exec "$nsenter" --target "$pid" --user --preserve-credentials --mount --pid --root --wdns="$PWD" -- "$@"

