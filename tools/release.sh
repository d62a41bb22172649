#!/usr/bin/env bash
# Builds every target with warnings as errors, makes every package, and leaves the release
# files, and nothing else, in dist/ with SHA256SUMS over them.
#
# The same commit gives the same files, wherever and whenever it is released: every time
# stamp comes from SOURCE_DATE_EPOCH, which is the time of the last commit unless it is set.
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

dist=$PWD/dist
rm -rf "$dist"
mkdir "$dist"
for preset in "${presets[@]}"; do
    cmake --preset "$preset" -DSIGPROBE_WARNINGS_AS_ERRORS=ON
    cmake --build --preset "$preset" --parallel "$(nproc)"
    (cd "build/$preset" && cpack -D CPACK_OUTPUT_FILE_PREFIX="$dist")
done

cd "$dist"
LC_ALL=C sha256sum -- * >SHA256SUMS
echo "release: $(ls | wc -l) files in $dist"
