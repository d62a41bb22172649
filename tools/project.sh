# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced through tools/setup.sh: the project's own files and its release time.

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

# commit_time GIT reads what git log -1 --format=%ct printed (GIT being git as tool_version
# names it) and prints the commit time, in seconds since the epoch. Anything but one line of
# digits it cannot read: it says so on standard error as "unreadable (GIT): LINE" and fails.
commit_time() {
    local said
    said=$(cat)
    [[ $said =~ ^[0-9]+$ ]] || { unreadable "$1" "$said"; return 1; }
    echo "$said"
}

# project_time prints the project's release time in seconds since the epoch: the last commit's
# in a git checkout, the one the source archive carries in its file SOURCE_DATE_EPOCH.
project_time() {
    local root time=""
    root=$(project_root)
    if is_checkout; then
        time=$(git -C "$root" log -1 --format=%ct | commit_time "$(tool_version git)") || return 1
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

# The file in which the source archive lists its files, itself among them.
source_list=SOURCE_FILES
