#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
#
# Usage: tools/sbom.sh DIST SOURCE_ARCHIVE TREE...
# Writes DIST/sigprobe-VERSION.spdx.json, the release's software bill of materials, one SPDX
# 2.3 JSON document: each release file in DIST as a package with its SHA256, sigprobe itself,
# each library a program embeds with its version and licence, what contains what, and that
# every file a build made is generated from SOURCE_ARCHIVE, the release's source archive in
# DIST. Each TREE is a release build tree, holding release-files (the files it made) and
# embedded/embedded.tsv (what its program embeds, from cmake/embedded.sh). The creation time
# is SOURCE_DATE_EPOCH, so the same release gives the same document.
set -euo pipefail
# shellcheck source=SCRIPTDIR/setup.sh
source "$(dirname "$0")/setup.sh"
dist=$1
source_archive=$2
shift 2
: "${SOURCE_DATE_EPOCH:?set SOURCE_DATE_EPOCH to the release time}"
(($# > 0)) || { echo "sbom.sh: no release build tree given" >&2; exit 2; }
version=$(project_version "$1")

# JSON string contents: the values here are file names, versions and licence expressions,
# which hold neither quotes nor backslashes nor control characters; refuse any that do.
json() {
    [[ $1 != *[\"\\]* && $1 != *[[:cntrl:]]* ]] || { echo "sbom.sh: cannot write '$1' as JSON" >&2; exit 1; }
    printf '"%s"' "$1"
}

# SPDX identifiers allow letters, digits, "." and "-".
spdx_id() {
    printf 'SPDXRef-%s' "$(tr -c 'A-Za-z0-9.\n-' '-' <<<"$1")"
}

packages=()
relationships=()
sums=()
declare -A libraries=()

packages+=("{\"SPDXID\": \"SPDXRef-sigprobe\", \"name\": \"sigprobe\", \"versionInfo\": $(json "$version"),
      \"supplier\": \"Organization: The sigprobe developers\", \"downloadLocation\": \"NOASSERTION\",
      \"filesAnalyzed\": false, \"licenseConcluded\": \"MIT\", \"licenseDeclared\": \"MIT\",
      \"copyrightText\": \"NOASSERTION\", \"primaryPackagePurpose\": \"APPLICATION\"}")

file_id() {
    spdx_id "File-$1"
}

# release_file FILE LICENCE PURPOSE describes the release file FILE of DIST, identified by
# file_id, as a package of sigprobe under that licence.
release_file() {
    local file=$1 licence=$2 purpose=$3 id sum
    id=$(file_id "$file")
    sum=$(sha256sum <"$dist/$file" | cut -d' ' -f1)
    sums+=("$sum  $file")
    packages+=("{\"SPDXID\": $(json "$id"), \"name\": $(json "$file"), \"versionInfo\": $(json "$version"),
      \"packageFileName\": $(json "$file"), \"supplier\": \"Organization: The sigprobe developers\",
      \"downloadLocation\": \"NOASSERTION\", \"filesAnalyzed\": false,
      \"checksums\": [{\"algorithm\": \"SHA256\", \"checksumValue\": $(json "$sum")}],
      \"licenseConcluded\": $(json "$licence"), \"licenseDeclared\": $(json "$licence"),
      \"copyrightText\": \"NOASSERTION\", \"primaryPackagePurpose\": $(json "$purpose")}")
    relationships+=("{\"spdxElementId\": \"SPDXRef-DOCUMENT\", \"relationshipType\": \"DESCRIBES\", \"relatedSpdxElement\": $(json "$id")}")
    relationships+=("{\"spdxElementId\": $(json "$id"), \"relationshipType\": \"CONTAINS\", \"relatedSpdxElement\": \"SPDXRef-sigprobe\"}")
}

# The sources: sigprobe's own, under its licence alone.
[[ -f $dist/$source_archive ]] || { echo "sbom.sh: the source archive $source_archive is not in $dist" >&2; exit 1; }
release_file "$source_archive" MIT SOURCE

for tree in "$@"; do
    [[ -f $tree/release-files && -f $tree/embedded/embedded.tsv ]] \
        || { echo "sbom.sh: $tree is not a built release tree" >&2; exit 1; }
    # Each embedded library by its Debian source package and version.
    contained=()
    licence="MIT"
    while IFS=$'\t' read -r library package package_version source source_version spdx debian title; do
        id=$(spdx_id "Debian-$source-$source_version")
        if [[ -z ${libraries[$id]:-} ]]; then
            libraries[$id]=1
            encoded_version=$(sed 's/+/%2B/g; s/:/%3A/g' <<<"$source_version")
            packages+=("{\"SPDXID\": $(json "$id"), \"name\": $(json "$source"), \"versionInfo\": $(json "$source_version"),
      \"supplier\": \"Organization: Debian\", \"downloadLocation\": \"NOASSERTION\",
      \"filesAnalyzed\": false, \"licenseConcluded\": $(json "$spdx"), \"licenseDeclared\": $(json "$spdx"),
      \"copyrightText\": \"NOASSERTION\", \"primaryPackagePurpose\": \"LIBRARY\",
      \"externalRefs\": [{\"referenceCategory\": \"PACKAGE-MANAGER\", \"referenceType\": \"purl\",
        \"referenceLocator\": $(json "pkg:deb/debian/$source@$encoded_version?arch=source")}]}")
        fi
        if [[ " ${contained[*]} " != *" $id "* ]]; then
            contained+=("$id")
            licence+=" AND ($spdx)"
        fi
    done <"$tree/embedded/embedded.tsv"

    while read -r file; do
        [[ -n $file ]] || continue
        [[ -f $dist/$file ]] || { echo "sbom.sh: $file, made by $tree, is not in $dist" >&2; exit 1; }
        release_file "$file" "$licence" INSTALL
        id=$(file_id "$file")
        relationships+=("{\"spdxElementId\": $(json "$id"), \"relationshipType\": \"GENERATED_FROM\", \"relatedSpdxElement\": $(json "$(file_id "$source_archive")")}")
        for library in "${contained[@]}"; do
            relationships+=("{\"spdxElementId\": $(json "$id"), \"relationshipType\": \"CONTAINS\", \"relatedSpdxElement\": $(json "$library")}")
        done
    done <"$tree/release-files"
done

# The document's name space is unique to what it describes: the release files' checksums.
digest=$(printf '%s\n' "${sums[@]}" | LC_ALL=C sort | sha256sum | cut -d' ' -f1)
created=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)

join() {
    local separator=$1 first=yes item
    shift
    for item in "$@"; do
        [[ $first == yes ]] || printf '%s' "$separator"
        first=no
        printf '%s' "$item"
    done
}

cat >"$dist/sigprobe-$version.spdx.json" <<EOF
{
  "spdxVersion": "SPDX-2.3",
  "dataLicense": "CC0-1.0",
  "SPDXID": "SPDXRef-DOCUMENT",
  "name": $(json "sigprobe-$version"),
  "documentNamespace": $(json "https://example.invalid/sigprobe/spdx/sigprobe-$version-$digest"),
  "creationInfo": {
    "created": $(json "$created"),
    "creators": ["Organization: The sigprobe developers", $(json "Tool: sigprobe-release-$version")]
  },
  "packages": [
    $(join $',\n    ' "${packages[@]}")
  ],
  "relationships": [
    $(join $',\n    ' "${relationships[@]}")
  ]
}
EOF
