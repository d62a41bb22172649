# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced through tools/setup.sh: the targets, how one is configured and built, and what a
# configured build says of itself.

# target_presets prints every target's configure preset, one a line, released_presets those
# of the targets the release makes files of, and host_preset the preset of the one target
# whose tree holds the test driver; cmake/TargetPresets.cmake says what makes them so.
target_presets() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- targets
}

released_presets() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/TargetPresets.cmake" -- released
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

# release_own_file KEY prints the name of the release's own file of that key ("key", "sums"),
# for a name that needs no configured build: one without the version.
release_own_file() {
    cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/ReleaseOwnFiles.cmake" -- "$1"
}

# build_fact TREE KEY prints the value at KEY (a jq path such as .release.sbom) of the
# description the configured build tree TREE wrote of itself.
build_fact() {
    jq -er "$2" "$1/sigprobe-build.json" || { echo "no $2 in $1/sigprobe-build.json" >&2; return 1; }
}

# release_file_facts TREE... prints, for each file the configured build trees would release, its
# name and the facts of its kind that the release and its checks act on (how it is signed, how
# its owners are listed), tab-separated, one file a line.
release_file_facts() {
    jq -r '.files[] | [.name, .signing, .owners] | @tsv' "${@/%//sigprobe-build.json}"
}
