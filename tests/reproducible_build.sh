#!/usr/bin/env bash
# Builds the same sources twice, from two copies in different folders, for each preset
# named, and compares the shipped binaries byte for byte.
# Usage: tests/reproducible_build.sh PRESET...
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copies=(a "second-copy-in-a-longer-folder")

for copy in "${copies[@]}"; do
    mkdir -p "$work/$copy"
    tar -C "$source_dir" -cf - CMakeLists.txt CMakePresets.json README.md LICENSE src tests cmake bench doc \
        | tar -C "$work/$copy" -xf -
done

differing=0
for preset in "$@"; do
    program=sigprobe
    [[ $preset == windows-* ]] && program=sigprobe.exe
    for copy in "${copies[@]}"; do
        (cd "$work/$copy" \
            && cmake --preset "$preset" -DSIGPROBE_BUILD_TESTS=OFF -DSIGPROBE_TEST_DRIVER=OFF --no-warn-unused-cli >/dev/null \
            && cmake --build "build/$preset" --target sigprobe >/dev/null)
    done
    first=$work/${copies[0]}/build/$preset/$program
    second=$work/${copies[1]}/build/$preset/$program
    if cmp -s "$first" "$second"; then
        echo "$preset: identical, $(sha256sum <"$first" | cut -d' ' -f1), $(stat -c %s "$first") bytes"
    else
        echo "$preset: DIFFERENT"
        cmp -l "$first" "$second" | head -n 5 || true
        differing=1
    fi
done
exit "$differing"
