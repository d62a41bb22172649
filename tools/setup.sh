# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced by the release and test commands and the benchmark: what they all need to know and do.

# target_presets prints every target's configure preset, one a line, in the order of
# CMakePresets.json: a target is a configure preset that is not hidden.
target_presets() {
    jq -r '.configurePresets[] | select(.hidden != true) | .name' "$(dirname "${BASH_SOURCE[0]}")/../CMakePresets.json"
}

# host_preset prints the preset of the one target whose tree holds the test driver: the one
# that has a test preset.
host_preset() {
    local presets
    presets=$(jq -r '[.testPresets[].configurePreset] | unique | .[]' "$(dirname "${BASH_SOURCE[0]}")/../CMakePresets.json")
    [[ -n $presets && $presets != *$'\n'* ]] \
        || { echo "CMakePresets.json: not exactly one configure preset with test presets: ${presets//$'\n'/ }" >&2; return 1; }
    echo "$presets"
}

# build_fact TREE KEY prints the value at KEY (a jq path such as .release.sbom) of the
# description the configured build tree TREE wrote of itself.
build_fact() {
    jq -er "$2" "$1/sigprobe-build.json" || { echo "no $2 in $1/sigprobe-build.json" >&2; return 1; }
}

# install_missing PACKAGE... installs those of Debian's packages named that this machine
# does not have yet, and nothing else.
install_missing() {
    local as_root=() missing=() package
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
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

# What building and packaging every target needs. The lists are read by the scripts that
# source this file, which shellcheck cannot see from here.
# shellcheck disable=SC2034
release_packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 binutils dpkg-dev fakeroot file rpm git jq)
# What signing a release needs beyond that: rpm's signing tool comes with rpm.
# shellcheck disable=SC2034
signing_packages=(gpg gpg-agent)
