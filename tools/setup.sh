# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced by the release and test commands and the benchmark: what they all need to know and do.

# target_presets prints every target's configure preset, one a line, and host_preset the
# preset of the one target whose tree holds the test driver; cmake/TargetPresets.cmake says
# what makes them so.
target_presets() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- targets
}

host_preset() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- host
}

# configure_target PRESET TREE [CONFIGURE_OPTION...] configures the target of PRESET in the
# folder TREE, with those options; build_target does that and builds it.
configure_target() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- configure "$@"
}

build_target() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- build "$@"
}

# shared_release_names TREE... prints each name that two of the configured build trees would
# give their release files, or one of them a file of the release's own, one a line with the
# presets (or "the release") that would make it; nothing where every name is distinct. The key
# is left out: it lies beside the release, never in it.
shared_release_names() {
    jq -rs '([.[] | .preset as $preset | .files[] | {name, maker: $preset}]
            + [.[0].release | del(.key) | .[] | {name: ., maker: "the release"}])
        | group_by(.name) | map(select(length > 1))
        | .[] | "\(.[0].name) (\(map(.maker) | join(", ")))"' "${@/%//sigprobe-build.json}"
}

# build_fact TREE KEY prints the value at KEY (a jq path such as .release.sbom) of the
# description the configured build tree TREE wrote of itself.
build_fact() {
    jq -er "$2" "$1/sigprobe-build.json" || { echo "no $2 in $1/sigprobe-build.json" >&2; return 1; }
}

# The project's own files, and its release time, come from one place, whatever asks: in a git
# checkout git's, in a tree unpacked from the source archive the archive's own.
# project_root prints the folder this file's project lies in.
project_root() {
    (cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
}

# is_checkout says whether the project is a git checkout of its own; a tree unpacked inside
# some other repository is not.
is_checkout() {
    local root
    root=$(project_root)
    [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]
}

# project_files prints the project's files, each path relative to its root and ended by a NUL:
# in a git checkout those git tracks that the work tree still holds, in the unpacked source
# archive those its list names. Build trees, releases and anything else lying around are
# never the project's.
project_files() {
    local root file
    root=$(project_root)
    if is_checkout; then
        git -C "$root" ls-files -z | while IFS= read -r -d '' file; do
            if [[ -e $root/$file ]]; then
                printf '%s\0' "$file"
            fi
        done
    elif [[ -f $root/$source_list ]]; then
        tr '\n' '\0' <"$root/$source_list"
    else
        echo "$root is neither a git checkout nor an unpacked source archive (no $source_list)" >&2
        return 1
    fi
}

# project_time prints the project's release time in seconds since the epoch: the last commit's
# in a git checkout, the one the source archive carries in its file SOURCE_DATE_EPOCH.
project_time() {
    local root time=""
    root=$(project_root)
    if is_checkout; then
        time=$(git -C "$root" log -1 --format=%ct)
    elif [[ -f $root/SOURCE_DATE_EPOCH ]]; then
        time=$(<"$root/SOURCE_DATE_EPOCH")
    fi
    [[ $time =~ ^[0-9]+$ ]] \
        || { echo "$root is neither a git checkout nor an unpacked source archive: no release time" >&2; return 1; }
    echo "$time"
}

# copy_project FOLDER TIME copies the project's files into the new folder FOLDER and makes it
# what the source archive holds: the same files, SOURCE_DATE_EPOCH with TIME, and the list of
# them all, so that a copy of a copy is the same again.
copy_project() {
    local folder time=$2 root listing
    root=$(project_root)
    mkdir -p "$1" && folder=$(cd "$1" && pwd)
    listing=$(project_files | tr '\0' '\n'; exit "${PIPESTATUS[0]}") || return 1
    [[ -n $listing ]] || { echo "copy_project: the project has no files" >&2; return 1; }
    (cd "$root" && xargs -d '\n' cp --parents -t "$folder" --) <<<"$listing" || return 1
    echo "$time" >"$folder/SOURCE_DATE_EPOCH"
    printf '%s\n' "$listing" SOURCE_DATE_EPOCH "$source_list" | LC_ALL=C sort -u >"$folder/$source_list"
}

# install_missing PACKAGE... installs those of Debian's packages named that this machine
# does not have yet, and nothing else. Only root installs: anyone else is told, in one line,
# what is missing and the command that installs it, and the caller stops before it builds
# anything.
install_missing() {
    local missing=() package command
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} > 0)) || return 0
    if [[ $(id -u) -ne 0 ]]; then
        command="apt-get install --no-install-recommends ${missing[*]}"
        if command -v sudo >/dev/null; then
            command="with: sudo $command"
        else
            command="as root with: $command"
        fi
        echo "$(basename "$0"): missing packages: ${missing[*]}; install them $command" >&2
        exit 3
    fi
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The file in which the source archive lists its files, itself among them.
source_list=SOURCE_FILES

# What building and packaging every target needs. The lists are read by the scripts that
# source this file, which shellcheck cannot see from here.
# shellcheck disable=SC2034
release_packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 binutils dpkg-dev fakeroot file rpm git jq)
# What signing a release needs beyond that: rpm's signing tool comes with rpm.
# shellcheck disable=SC2034
signing_packages=(gpg gpg-agent)
# What the test command needs beyond both: the test driver's libraries, the emulators, the
# static checks, the tools that read packages back, and the makers of the Windows runtime.
# shellcheck disable=SC2034
test_packages=(libgtest-dev nlohmann-json3-dev qemu-user qemu-system-x86 clang-tidy cppcheck groff-base lintian rpmlint
    cpio libimage-exiftool-perl reuse shellcheck ansible-core mmdebstrap uidmap)
