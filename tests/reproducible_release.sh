#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Releases the committed sources twice, from two clones in different folders, one after the
# other, and holds every release file to the same bytes. The first release takes its date
# from the last commit, the second is given that time by hand: the files must not care, and
# must carry that date and no other. The first clone's build/PRESET trees are configured and
# built with other flags and options first, and its environment asks for other flags: none of
# that may reach its release.
# Usage: tests/reproducible_release.sh
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit_time=$(git -C "$source_dir" log -1 --format=%ct)
commit_day=$(date -u -d "@$commit_time" +%F)
first=$work/a
second=$work/second-clone-in-a-longer-folder

source "$source_dir/tools/setup.sh"

# A developer's trees, unoptimised and with debugging information, and leftovers of an
# earlier release.
taint() {
    local clone=$1 preset
    for preset in $(target_presets); do
        (cd "$clone" && cmake --preset "$preset" -DCMAKE_CXX_FLAGS_RELEASE="-O0 -g" -DSIGPROBE_WARNINGS_AS_ERRORS=OFF \
            && cmake --build --preset "$preset") >>"$clone.taint.log" 2>&1 || { tail -n 20 "$clone.taint.log"; exit 1; }
    done
    mkdir -p "$clone/build/release" "$clone/dist"
    echo "left over" | tee "$clone/build/release/stale" >"$clone/dist/stale"
}

release() {
    local clone=$1
    shift
    if ! (cd "$clone" && env "$@" bash tools/release.sh >"$clone.log" 2>&1); then
        tail -n 40 "$clone.log"
        echo "release in $clone failed"
        exit 1
    fi
}
git clone -q "$source_dir" "$first"
git clone -q "$source_dir" "$second"
taint "$first"
release "$first" -u SOURCE_DATE_EPOCH CXXFLAGS="-O0 -g" LDFLAGS=-Wl,--build-id=none
release "$second" SOURCE_DATE_EPOCH="$commit_time"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

listing_first=$(cd "$first/dist" && ls)
listing_second=$(cd "$second/dist" && ls)
[[ $listing_first == "$listing_second" ]] || fail "the releases hold different files: [$listing_first] [$listing_second]"
for file in $listing_first; do
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "$file: identical, $(stat -c %s "$first/dist/$file") bytes, $(sha256sum <"$first/dist/$file" | cut -d' ' -f1)"
    else
        fail "$file differs between the two releases"
        cmp -l "$first/dist/$file" "$second/dist/$file" | head -n 5 || true
    fi
done
(cd "$first/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
sums_listing=$(cut -d' ' -f3 "$first/dist/SHA256SUMS")
[[ $sums_listing == "$(grep -vx SHA256SUMS <<<"$listing_first")" ]] || fail "SHA256SUMS does not list exactly the release files"

# The date inside the files is the commit's, wherever a date shows.
for deb in "$first"/dist/*.deb; do
    man_date=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/sigprobe.1.gz | gzip -dc | sed -n '1s/^\.TH SIGPROBE 1 "\([^"]*\)".*/\1/p')
    [[ $man_date == "$commit_day" ]] || fail "$(basename "$deb"): man page dated '$man_date', not $commit_day"
    newest=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - --full-time | awk '{ print $4 "T" $5 }' | sort | tail -n 1)
    [[ $newest == "$(date -u -d "@$commit_time" +%FT%T)" ]] || fail "$(basename "$deb"): newest file time $newest is not the commit's"
done
for rpm in "$first"/dist/*.rpm; do
    build_time=$(rpm -qp --qf '%{BUILDTIME}' "$rpm")
    [[ $build_time == "$commit_time" ]] || fail "$(basename "$rpm"): build time $build_time, not $commit_time"
done
exit "$failed"
