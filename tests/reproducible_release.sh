#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Releases the committed sources twice and holds every release file to the same bytes: first
# from a clone, signed with a throwaway key, then from the source archive of that release,
# unpacked into a folder with no git repository around it, unsigned. The first release takes
# its date from the last commit, the second from the source archive: the files must carry that
# date and no other. The clone's build/PRESET trees are configured and built with other flags
# and options first, it holds leftovers of an earlier release, and its environment asks for
# other flags: none of that may reach its release.
#
# Signatures carry a time and a key, so signed files cannot repeat. Each signed rpm must be,
# with its signature removed (rpmsign --delsign), the unsigned one byte for byte, and SHA256SUMS
# and the bill of materials, which describe the files as shipped, must be the unsigned
# release's but for the signed rpms' checksums.
# Usage: tests/reproducible_release.sh
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/../tools/setup.sh
source "$source_dir/tools/setup.sh"
# shellcheck source=SCRIPTDIR/throwaway_key.sh
source "$source_dir/tests/throwaway_key.sh"
install_missing "${signing_packages[@]}"

work=$(mktemp -d)
signing_home=$(mktemp -d)
trap 'remove_throwaway_key "$signing_home"; rm -rf "$work"' EXIT
commit_time=$(git -C "$source_dir" log -1 --format=%ct)
commit_day=$(date -u -d "@$commit_time" +%F)
first=$work/a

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

# release TREE ENV... releases TREE with that environment and prints the release's last line.
release() {
    local tree=$1
    shift
    if ! (cd "$tree" && env "$@" bash tools/release.sh >"$tree.log" 2>&1); then
        tail -n 40 "$tree.log"
        echo "release in $tree failed"
        exit 1
    fi
    tail -n 1 "$tree.log"
}

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

git clone -q "$source_dir" "$first"
taint "$first"
key=$(throwaway_key "$signing_home")
said=$(release "$first" -u SOURCE_DATE_EPOCH CXXFLAGS="-O0 -g" LDFLAGS=-Wl,--build-id=none \
    GNUPGHOME="$signing_home" SIGPROBE_SIGNING_KEY="$key")
remove_throwaway_key "$signing_home"
count=$(find "$first/dist" -type f | wc -l)
[[ $said == "release: $count files in $first/dist, signed with key $key" ]] || fail "the signed release ends with: $said"

release_tree=$first/build/release/$(host_preset)
version=$(build_fact "$release_tree" .version)
sbom=$(build_fact "$release_tree" .release.sbom)
sums=$(build_fact "$release_tree" .release.sums)
signature=$(build_fact "$release_tree" .release.signature)
unpacked=$work/unpacked-from-the-source-archive
second=$unpacked/sigprobe-$version
mkdir "$unpacked"
tar -xzf "$first/dist/$(build_fact "$release_tree" .release.source)" -C "$unpacked"
if git -C "$second" rev-parse --git-dir >/dev/null 2>&1; then
    echo "FAIL: $second lies in a git repository; the release from it would not show that it needs none"
    exit 1
fi
said=$(release "$second" -u SOURCE_DATE_EPOCH -u SIGPROBE_SIGNING_KEY)
count=$(find "$second/dist" -type f | wc -l)
[[ $said == "release: $count files in $second/dist, unsigned: SIGPROBE_SIGNING_KEY is not set" ]] \
    || fail "the unsigned release ends with: $said"

listing_first=$(cd "$first/dist" && LC_ALL=C ls)
listing_second=$(cd "$second/dist" && LC_ALL=C ls)
[[ $(grep -vx "$signature" <<<"$listing_first") == "$listing_second" && $'\n'$listing_first$'\n' == *$'\n'"$signature"$'\n'* ]] \
    || fail "the releases do not hold the same files, and $signature in the signed one only: [$listing_first] [$listing_second]"

# Each signed rpm's checksum, and what it is without the signature.
unsigned_sums=()
delsigned=$work/delsigned
mkdir "$delsigned"
for file in $listing_second; do
    [[ $file == *.rpm ]] || continue
    cp "$first/dist/$file" "$delsigned/"
    rpmsign --delsign "$delsigned/$file" >/dev/null
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        fail "$file is not signed in the signed release"
    elif cmp -s "$delsigned/$file" "$second/dist/$file"; then
        echo "$file: identical with its signature removed, $(stat -c %s "$delsigned/$file") bytes"
    else
        fail "$file differs between the two releases with its signature removed"
        cmp -l "$delsigned/$file" "$second/dist/$file" | head -n 5 || true
    fi
    unsigned_sums+=(-e "s/$(sha256sum <"$first/dist/$file" | cut -d' ' -f1)/$(sha256sum <"$second/dist/$file" | cut -d' ' -f1)/g")
done

# same FILE WHAT compares FILE of the two releases as prepared in $work/first-FILE and
# $work/second-FILE.
same() {
    local file=$1 what=$2
    if cmp -s "$work/first-$file" "$work/second-$file"; then
        echo "$file: identical $what"
    else
        fail "$file differs between the two releases $what"
        diff "$work/first-$file" "$work/second-$file" | head -n 10 || true
    fi
}

for file in $listing_second; do
    [[ $file == *.rpm || $file == "$sums" || $file == "$sbom" ]] && continue
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "$file: identical, $(stat -c %s "$first/dist/$file") bytes, $(sha256sum <"$first/dist/$file" | cut -d' ' -f1)"
    else
        fail "$file differs between the two releases"
        cmp -l "$first/dist/$file" "$second/dist/$file" | head -n 5 || true
    fi
done

# The bill of materials names the signed rpms by their own checksums, and its name space is
# made from all of them; SHA256SUMS names those and the bill's own.
sed "${unsigned_sums[@]}" "$first/dist/$sbom" | jq -S 'del(.documentNamespace)' >"$work/first-$sbom" \
    || fail "$first/dist/$sbom is no JSON document"
jq -S 'del(.documentNamespace)' "$second/dist/$sbom" >"$work/second-$sbom" || fail "$second/dist/$sbom is no JSON document"
same "$sbom" "but for the signed rpms' checksums and the name space"
unsigned_sums+=(-e "s/$(sha256sum <"$first/dist/$sbom" | cut -d' ' -f1)/$(sha256sum <"$second/dist/$sbom" | cut -d' ' -f1)/g")
sed "${unsigned_sums[@]}" "$first/dist/$sums" >"$work/first-$sums"
cp "$second/dist/$sums" "$work/second-$sums"
same "$sums" "but for the checksums of the signed rpms and of the bill of materials"
for dist in "$first/dist" "$second/dist"; do
    (cd "$dist" && sha256sum --quiet -c "$sums") || fail "$dist/$sums does not match the files"
    listing=$(cd "$dist" && LC_ALL=C ls)
    [[ $(cut -d' ' -f3 "$dist/$sums") == "$(grep -vx -e "$sums" -e "$signature" <<<"$listing")" ]] \
        || fail "$dist/$sums does not list exactly the release files"
done

# The date inside the files is the commit's, wherever a date shows.
for deb in "$first"/dist/*.deb; do
    man_date=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/sigprobe.1.gz | gzip -dc | sed -n '1s/^\.TH SIGPROBE 1 "\([^"]*\)".*/\1/p')
    [[ $man_date == "$commit_day" ]] || fail "$(basename "$deb"): man page dated '$man_date', not $commit_day"
    newest=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - --full-time | awk '{ print $4 "T" $5 }' | sort | tail -n 1)
    [[ $newest == "$(date -u -d "@$commit_time" +%FT%T)" ]] || fail "$(basename "$deb"): newest file time $newest is not the commit's"
done
for rpm in "$first"/dist/*.rpm; do
    build_time=$(rpm -qp --qf '%{BUILDTIME}' "$rpm" 2>/dev/null)
    [[ $build_time == "$commit_time" ]] || fail "$(basename "$rpm"): build time $build_time, not $commit_time"
done
exit "$failed"
