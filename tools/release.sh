#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Builds every target of cmake/targets.txt with warnings as errors, makes every package, and
# leaves the release files, and nothing else, in dist/ with SHA256SUMS over them.
#
# The same commit gives the same files, wherever and whenever it is released, and whatever
# was configured or built before: each target is built in a tree of the release's own, made
# anew, and every time stamp comes from SOURCE_DATE_EPOCH, which is the time of the last
# commit unless it is set.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
install_missing "${release_packages[@]}"

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) \
        || { echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the release time" >&2; exit 2; }
fi
export SOURCE_DATE_EPOCH
# File modes inside the packages come from the build tree.
umask 022
# The release's flags are the build's own; a developer's environment does not add to them.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

trees=$PWD/build/release
dist=$PWD/dist
rm -rf "$trees" "$dist"
mkdir -p "$trees" "$dist"
built=()
for preset in $(target_presets); do
    cmake --preset "$preset" -B "$trees/$preset" -DSIGPROBE_WARNINGS_AS_ERRORS=ON -DSIGPROBE_BUILD_TESTS=OFF
    cmake --build "$trees/$preset" --parallel "$(nproc)"
    (cd "$trees/$preset" && cpack -D CPACK_OUTPUT_FILE_PREFIX="$dist")
    built+=("$trees/$preset")
done
bash tools/sbom.sh "$dist" "${built[@]}"

cd "$dist"
LC_ALL=C sha256sum -- * >SHA256SUMS
echo "release: $(ls | wc -l) files in $dist"
