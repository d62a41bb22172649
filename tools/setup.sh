# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced by the release and test commands and the benchmark: what they all need to know and do.

# target_presets [FIELD=VALUE...] prints the presets of the target table (cmake/targets.txt)
# whose rows have every one of those facts, one a line, in table order.
target_presets() {
    awk -v wanted="$*" '
        /^#/ || NF == 0 { next }
        {
            n = split(wanted, facts, " ")
            for (i = 1; i <= n; i++) {
                found = 0
                for (j = 1; j <= NF; j++) found = found || $j == facts[i]
                if (!found) next
            }
            for (j = 1; j <= NF; j++) if ($j ~ /^preset=/) print substr($j, 8)
        }' "$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.txt"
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

# project_version TREE prints the project's version as the configured build tree TREE has it.
project_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [[ -n $version ]] || { echo "no project version in $1/CMakeCache.txt" >&2; return 1; }
    echo "$version"
}

# What building and packaging every target needs. The lists are read by the scripts that
# source this file, which shellcheck cannot see from here.
# shellcheck disable=SC2034
release_packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 binutils dpkg-dev file rpm git jq)
# What signing a release needs beyond that: rpm's signing tool comes with rpm.
# shellcheck disable=SC2034
signing_packages=(gpg gpg-agent)
