#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Builds every released target (each configure preset of CMakePresets.json that says so) with
# warnings as errors, makes every package and the source archive, and leaves the release
# files, and nothing else, in dist/ with SHA256SUMS over them. Checked-only targets are
# neither built nor named here.
#
# The same sources give the same files, wherever and whenever they are released, and whatever
# was configured or built before: each target is built in a tree of the release's own, made
# anew, and every time stamp comes from SOURCE_DATE_EPOCH. Unless it is set, that is the time
# of the last commit in a git checkout, and in a tree unpacked from the source archive the
# time the archive carries in its file SOURCE_DATE_EPOCH.
#
# SIGPROBE_SIGNING_KEY=KEY signs the release with that OpenPGP key of the caller's GnuPG
# home: the rpm packages, and SHA256SUMS in SHA256SUMS.asc. The public key, with the
# fingerprint of the key that signed, is left beside dist/ (never in it) for the releaser to
# publish. Without the variable the release is unsigned.
#
# SIGPROBE_AUTHENTICODE_CERTIFICATE=FILE and SIGPROBE_AUTHENTICODE_KEY=FILE (PEM or DER, the
# key without a passphrase) sign the program inside each file whose kind says so, the Windows
# exes, with Authenticode, SHA-256, before it is packed; SIGPROBE_TIMESTAMP_SERVER=URL adds an
# RFC 3161 timestamp from that server. Without them those programs are unsigned, and the
# release says so. dist/ appears only once the whole release is made.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=SCRIPTDIR/setup.sh
source tools/setup.sh
install_missing "${release_packages[@]}"

# An earlier release's dist/ and key vouch for nothing made now: they go before anything can
# fail. The key is none of the project's files, so the source archive never holds it.
dist=$PWD/dist
key_file=$PWD/$(release_own_file key)
rm -rf "$dist" "$key_file"

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(project_time) || { echo "release: set SOURCE_DATE_EPOCH to the release time" >&2; exit 2; }
fi
export SOURCE_DATE_EPOCH

signing_key=${SIGPROBE_SIGNING_KEY:-}
if [[ -n $signing_key ]]; then
    install_missing "${signing_packages[@]}"
    # gpg-agent asks for a passphrase on the terminal that GPG_TTY names. rpmsign sets it from
    # standard input itself, and warns where that is no terminal; there is none to ask on then.
    if [[ -z ${GPG_TTY+set} ]]; then
        GPG_TTY=$(tty 2>/dev/null) || GPG_TTY=""
        export GPG_TTY
    fi
    # A trial signature, before anything is built: the key is there with its secret part, may
    # sign, and its passphrase is at hand.
    if ! refusal=$(echo trial | gpg --batch --local-user "$signing_key" --detach-sign 2>&1 >/dev/null); then
        echo "release: cannot sign with SIGPROBE_SIGNING_KEY=$signing_key: $(tail -n 1 <<<"$refusal" | sed 's/^gpg: //')" >&2
        exit 2
    fi
fi

certificate=${SIGPROBE_AUTHENTICODE_CERTIFICATE:-}
certificate_key=${SIGPROBE_AUTHENTICODE_KEY:-}
if [[ -n $certificate || -n $certificate_key ]]; then
    for setting in SIGPROBE_AUTHENTICODE_CERTIFICATE SIGPROBE_AUTHENTICODE_KEY; do
        [[ -r ${!setting:-} && -f ${!setting:-} ]] \
            || { echo "release: $setting=${!setting:-} is no file this user can read; both it and the other are needed to sign" >&2; exit 2; }
    done
    install_missing "${authenticode_packages[@]}"
    # cpack signs in each build's tree, from where a relative path leads elsewhere.
    SIGPROBE_AUTHENTICODE_CERTIFICATE=$(realpath "$certificate")
    SIGPROBE_AUTHENTICODE_KEY=$(realpath "$certificate_key")
    export SIGPROBE_AUTHENTICODE_CERTIFICATE SIGPROBE_AUTHENTICODE_KEY
    export SIGPROBE_TIMESTAMP_SERVER=${SIGPROBE_TIMESTAMP_SERVER:-}
else
    # Nothing of a caller's shell reaches cpack's signing unless both are given.
    unset SIGPROBE_AUTHENTICODE_CERTIFICATE SIGPROBE_AUTHENTICODE_KEY SIGPROBE_TIMESTAMP_SERVER
fi

# File modes inside the packages come from the build tree.
umask 022
# The release's flags are the build's own; a developer's environment does not add to them.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

trees=$PWD/build/release
# Made in the release's trees and moved to dist/ once complete, so that a failed release
# leaves no dist/ at all.
staged=$trees/dist
rm -rf "$trees"
mkdir -p "$trees" "$staged"
presets=$(released_presets)
built=()
release_options=(-DSIGPROBE_WARNINGS_AS_ERRORS=ON -DSIGPROBE_BUILD_TEST_PROGRAMS=OFF)
for preset in $presets; do
    configure_target "$preset" "$trees/$preset" "${release_options[@]}"
    built+=("$trees/$preset")
done
# Two targets that name a file alike would leave one file for both, and nothing would say so.
shared=$(shared_release_names "${built[@]}")
if [[ -n $shared ]]; then
    echo "release: two builds would make files of the same name; nothing is built:" >&2
    echo "$shared" >&2
    exit 2
fi
# The files signed inside, as their kinds' rows say; a way of signing the release does not know
# stops it here, before anything is built.
rpm_signed=()
authenticode_signed=()
while IFS=$'\t' read -r name signing _; do
    case $signing in
        none) ;;
        rpmsign) rpm_signed+=("$name") ;;
        authenticode) authenticode_signed+=("$name") ;;
        *) echo "release: $name is to be signed by \"$signing\", which the release does not know; nothing is built" >&2; exit 2 ;;
    esac
done < <(release_file_facts "${built[@]}")
for preset in $presets; do
    CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) build_target "$preset" "$trees/$preset" "${release_options[@]}"
    # The archives take their files' owners from the staged tree: under fakeroot those are
    # root's, whoever releases, as they are in the packages. Its changes of owner stay its
    # own: in a user namespace without root's id the real ones would fail.
    (cd "$trees/$preset" && FAKEROOTDONTTRYCHOWN=1 fakeroot cpack -D CPACK_OUTPUT_FILE_PREFIX="$staged")
done

# The source archive: the project's files and their list, under one folder, with the release
# time, and with owners, modes and order that do not depend on the machine, so that any copy
# of the sources gives the same bytes.
version=$(build_fact "${built[0]}" .version)
source_archive=$(build_fact "${built[0]}" .release.source)
sums=$(build_fact "${built[0]}" .release.sums)
signature=$(build_fact "${built[0]}" .release.signature)
copy_project "$trees/source/sigprobe-$version" "$SOURCE_DATE_EPOCH"
tar -C "$trees/source" --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX -cf - "sigprobe-$version" | gzip -9n >"$staged/$source_archive"

if [[ -n $signing_key && ${#rpm_signed[@]} -gt 0 ]]; then
    # rpm 4.18 (Debian 12) calls gpg2 by default, which Debian does not have; rpm 4.20
    # (Debian 13) calls gpg. A % in the key would be expanded as a macro.
    rpmsign --define "__gpg $(command -v gpg)" --define "_gpg_name ${signing_key//%/%%}" --addsign \
        "${rpm_signed[@]/#/$staged/}"
fi
# The bill of materials and the sums describe the files as shipped, signatures included.
bash tools/sbom.sh "$staged" "${built[@]}"
(cd "$staged" && LC_ALL=C sha256sum -- * >"$sums")
if [[ -n $signing_key ]]; then
    gpg --batch --yes --local-user "$signing_key" --armor --detach-sign --output "$staged/$signature" "$staged/$sums"
    # The fingerprint of the key that made the signature, as gpg checks it: a KEY that names
    # several keys, or a subkey, still gives the one primary key that users import. Where gpg
    # says it in a layout the release cannot read, it stops, naming gpg and its version.
    status=$(gpg --batch --status-fd 1 --verify "$staged/$signature" "$staged/$sums" 2>/dev/null) \
        || { echo "release: gpg does not verify the signature just made with SIGPROBE_SIGNING_KEY=$signing_key" >&2; exit 1; }
    fingerprint=$(printf '%s' "$status" | gpg_signing_fingerprint "$(tool_version gpg)" 2>&1) \
        || { echo "release: $fingerprint" >&2; exit 1; }
    key_staged=$trees/${key_file##*/}
    {
        echo "The OpenPGP key that signed the release in dist/, of fingerprint"
        echo "$fingerprint"
        echo
        gpg --batch --armor --export "$fingerprint"
        echo
        echo "Publish this key and its fingerprint where your users know you, such as your web site, apart from the files in dist/."
    } >"$key_staged"
    signed="signed with key $signing_key"
else
    signed="unsigned: SIGPROBE_SIGNING_KEY is not set"
fi

mv "$staged" "$dist"
if ((${#authenticode_signed[@]} > 0)); then
    names=$(printf '%s, ' "${authenticode_signed[@]}")
    names=${names%, }
    if [[ -n $certificate ]]; then
        echo "release: the programs in $names are signed with Authenticode by the certificate in $SIGPROBE_AUTHENTICODE_CERTIFICATE"
    else
        echo "release: the programs in $names are unsigned: SIGPROBE_AUTHENTICODE_CERTIFICATE is not set"
    fi
fi
if [[ -n $signing_key ]]; then
    mv "$key_staged" "$key_file"
    echo "release: the public key of fingerprint $fingerprint is in $key_file: publish both where your users know you, apart from dist/"
fi
echo "release: $(find "$dist" -type f | wc -l) files in $dist, $signed"
