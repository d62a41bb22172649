#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
#
# Usage: tools/sbom.sh DIST TREE...
# Writes the release's software bill of materials into DIST, one SPDX
# 2.3 JSON document: each release file in DIST as a package with its SHA256, sigprobe itself,
# each library a program embeds with its version and licence, what contains what, and that
# every file a build made is generated from the release's source archive in DIST. Each TREE is
# a release build tree, holding its description (sigprobe-build.json: the project's facts, the
# files it made, the names of the release's own files) and embedded/embedded.tsv (what its
# program embeds, from cmake/embedded.sh). The creation time is SOURCE_DATE_EPOCH, so the same
# release gives the same document.
set -euo pipefail
# shellcheck source=SCRIPTDIR/setup.sh
source "$(dirname "$0")/setup.sh"
dist=$1
shift
: "${SOURCE_DATE_EPOCH:?set SOURCE_DATE_EPOCH to the release time}"
(($# > 0)) || { echo "sbom.sh: no release build tree given" >&2; exit 2; }
version=$(build_fact "$1" .version)
source_archive=$(build_fact "$1" .release.source)
sbom=$(build_fact "$1" .release.sbom)
supplier="Organization: $(build_fact "$1" .vendor)"
homepage=$(build_fact "$1" .homepage)

# sha256sum as the reader of its output names it where it cannot read it.
sha256sum_version=$(tool_version sha256sum)

# sum_of prints the SHA-256 of standard input; where it cannot read sha256sum's output, it
# stops with one line that names sha256sum and its version.
sum_of() {
    local sum
    sum=$(sha256sum | sha256_digest "$sha256sum_version" 2>&1) || { echo "sbom.sh: $sum" >&2; exit 1; }
    echo "$sum"
}

# SPDX identifiers allow letters, digits, "." and "-".
spdx_id() {
    printf 'SPDXRef-%s' "$(tr -c 'A-Za-z0-9.\n-' '-' <<<"$1")"
}

# The document's packages and relationships, one JSON object a line, in document order.
packages=()
relationships=()
declare -A libraries=()

packages+=("$(jq -cn --arg version "$version" --arg supplier "$supplier" '{SPDXID: "SPDXRef-sigprobe", name: "sigprobe", versionInfo: $version,
    supplier: $supplier, downloadLocation: "NOASSERTION",
    filesAnalyzed: false, licenseConcluded: "MIT", licenseDeclared: "MIT",
    copyrightText: "NOASSERTION", primaryPackagePurpose: "APPLICATION"}')")

# relationship FROM TYPE TO
relationship() {
    relationships+=("$(jq -cn --arg from "$1" --arg type "$2" --arg to "$3" \
        '{spdxElementId: $from, relationshipType: $type, relatedSpdxElement: $to}')")
}

file_id() {
    spdx_id "File-$1"
}

sums=()
# release_file FILE LICENCE PURPOSE describes the release file FILE of DIST, identified by
# file_id, as a package of sigprobe under that licence.
release_file() {
    local file=$1 licence=$2 purpose=$3 id sum
    id=$(file_id "$file")
    sum=$(sum_of <"$dist/$file")
    sums+=("$sum  $file")
    packages+=("$(jq -cn --arg id "$id" --arg file "$file" --arg version "$version" --arg sum "$sum" \
        --arg licence "$licence" --arg purpose "$purpose" --arg supplier "$supplier" \
        '{SPDXID: $id, name: $file, versionInfo: $version, packageFileName: $file,
          supplier: $supplier, downloadLocation: "NOASSERTION", filesAnalyzed: false,
          checksums: [{algorithm: "SHA256", checksumValue: $sum}], licenseConcluded: $licence, licenseDeclared: $licence,
          copyrightText: "NOASSERTION", primaryPackagePurpose: $purpose}')")
    relationship SPDXRef-DOCUMENT DESCRIBES "$id"
    relationship "$id" CONTAINS SPDXRef-sigprobe
}

# The sources: sigprobe's own, under its licence alone.
[[ -f $dist/$source_archive ]] || { echo "sbom.sh: the source archive $source_archive is not in $dist" >&2; exit 1; }
release_file "$source_archive" MIT SOURCE

for tree in "$@"; do
    [[ -f $tree/sigprobe-build.json && -f $tree/embedded/embedded.tsv ]] \
        || { echo "sbom.sh: $tree is not a built release tree" >&2; exit 1; }
    # Each embedded library by its Debian source package and version.
    contained=()
    licence="MIT"
    # The columns of embedded.tsv that say which source package, its version and licence.
    while IFS=$'\t' read -r _ _ _ source source_version spdx _ _; do
        id=$(spdx_id "Debian-$source-$source_version")
        if [[ -z ${libraries[$id]:-} ]]; then
            libraries[$id]=1
            encoded_version=$(sed 's/+/%2B/g; s/:/%3A/g' <<<"$source_version")
            packages+=("$(jq -cn --arg id "$id" --arg source "$source" --arg version "$source_version" --arg licence "$spdx" \
                --arg purl "pkg:deb/debian/$source@$encoded_version?arch=source" \
                '{SPDXID: $id, name: $source, versionInfo: $version, supplier: "Organization: Debian",
                  downloadLocation: "NOASSERTION", filesAnalyzed: false, licenseConcluded: $licence, licenseDeclared: $licence,
                  copyrightText: "NOASSERTION", primaryPackagePurpose: "LIBRARY",
                  externalRefs: [{referenceCategory: "PACKAGE-MANAGER", referenceType: "purl", referenceLocator: $purl}]}')")
        fi
        if [[ " ${contained[*]} " != *" $id "* ]]; then
            contained+=("$id")
            licence+=" AND ($spdx)"
        fi
    done <"$tree/embedded/embedded.tsv"

    made=$(build_fact "$tree" '.files[].name')
    while read -r file; do
        [[ -f $dist/$file ]] || { echo "sbom.sh: $file, made by $tree, is not in $dist" >&2; exit 1; }
        release_file "$file" "$licence" INSTALL
        id=$(file_id "$file")
        relationship "$id" GENERATED_FROM "$(file_id "$source_archive")"
        for library in "${contained[@]}"; do
            relationship "$id" CONTAINS "$library"
        done
    done <<<"$made"
done

# The document's name space is unique to what it describes: the release files' checksums.
digest=$(printf '%s\n' "${sums[@]}" | LC_ALL=C sort | sum_of)
created=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)

jq -n --arg version "$version" --arg digest "$digest" --arg created "$created" \
    --arg supplier "$supplier" --arg homepage "$homepage" \
    --slurpfile packages <(printf '%s\n' "${packages[@]}") --slurpfile relationships <(printf '%s\n' "${relationships[@]}") \
    '{spdxVersion: "SPDX-2.3", dataLicense: "CC0-1.0", SPDXID: "SPDXRef-DOCUMENT", name: "sigprobe-\($version)",
      documentNamespace: "\($homepage)/spdx/sigprobe-\($version)-\($digest)",
      creationInfo: {created: $created,
                     creators: [$supplier, "Tool: sigprobe-release-\($version)"]},
      packages: $packages, relationships: $relationships}' >"$dist/$sbom"
