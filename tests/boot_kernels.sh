#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/boot_kernels.sh FOLDER
# Fetches the Debian kernels the boot test starts, once: for each one FOLDER/NAME/vmlinuz, or
# FOLDER/NAME.unserved with the reason where Debian's archive no longer serves it. Nothing is
# installed and the machine's own apt sources are not touched: each release is read through
# an apt configuration of its own under FOLDER.
#
#   debian12-i386    linux-image-686 of Debian 12, the last release with i386 kernels
#   debian12-amd64   linux-image-amd64 of Debian 12
#   debian11-amd64   linux-image-amd64 of Debian 11
#   host-amd64       linux-image-amd64 of this machine's own release, where it is not Debian 12
set -euo pipefail
folder=$(mkdir -p "$1" && cd "$1" && pwd)

mirror=$(bash "$(dirname "$0")/debian_mirror.sh")
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# fetch NAME RELEASE ARCH METAPACKAGE
fetch() {
    local name=$1 release=$2 arch=$3 meta=$4
    local apt_dir=$folder/apt-$release-$arch
    [[ -f $folder/$name/vmlinuz || -f $folder/$name.unserved ]] && return 0
    mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,parts,preferences.d} "$folder/$name.part"
    : >"$apt_dir/status"
    echo "deb [arch=$arch] $mirror $release main" >"$apt_dir/sources.list"
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::State::Status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache" -o "APT::Architecture=$arch"
        -o "APT::Architectures::=$arch" -o "Acquire::Languages=none")
    local cache=(apt-cache -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::Status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch")
    if ! "${apt[@]}" update >"$apt_dir/update.log" 2>&1 || grep -q '^E:' "$apt_dir/update.log"; then
        echo "Debian $release ($arch) is not served by $mirror: $(grep -m 1 -E '^(E|W):' "$apt_dir/update.log" || true)" \
            >"$folder/$name.unserved"
        rm -rf "$folder/$name.part"
        return 0
    fi
    # The image package the metapackage names, e.g. linux-image-6.1.0-41-686.
    local image
    image=$("${cache[@]}" depends "$meta" | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
    [[ -n $image ]] || { echo "boot_kernels: $meta names no image package in Debian $release" >&2; exit 1; }
    # Where the image sits depends on the release: in the image package itself, or in a
    # package of the same kernel release that it depends on (linux-binary-RELEASE in testing).
    local kernel_release=${image#linux-image-} packages=("$image") dependency
    while read -r dependency; do
        if [[ $dependency == linux-*-"$kernel_release" ]]; then
            packages+=("$dependency")
        fi
    done < <("${cache[@]}" depends "$image" | sed -n 's/^ *Depends: \([^ <>]*\)$/\1/p')
    local package deb path
    for package in "${packages[@]}"; do
        (cd "$folder/$name.part" && "${apt[@]}" download "$package:$arch" >"$apt_dir/download.log" 2>&1) \
            || { cat "$apt_dir/download.log" >&2; exit 1; }
        deb=$(find "$folder/$name.part" -maxdepth 1 -name "${package}_*.deb")
        dpkg-deb --fsys-tarfile "$deb" | tar -t >"$folder/$name.part/listing" \
            || { echo "boot_kernels: cannot read $package of Debian $release ($arch)" >&2; exit 1; }
        if path=$(bash "$(dirname "$0")/kernel_image_path.sh" "$folder/$name.part/listing" "$kernel_release" 2>"$apt_dir/path.log"); then
            dpkg-deb --fsys-tarfile "$deb" | tar -x -O "$path" >"$folder/$name.part/vmlinuz" \
                || { echo "boot_kernels: cannot read $path of $package, Debian $release ($arch)" >&2; exit 1; }
            echo "$package" >"$folder/$name.part/package"
            break
        fi
        echo "$package: $(cat "$apt_dir/path.log")" >>"$folder/$name.part/tried"
    done
    if [[ ! -s $folder/$name.part/vmlinuz ]]; then
        echo "boot_kernels: no kernel image for $meta of Debian $release ($arch) in ${packages[*]}:" >&2
        cat "$folder/$name.part/tried" >&2
        exit 1
    fi
    rm -f "$folder/$name.part"/*.deb "$folder/$name.part/listing" "$folder/$name.part/tried"
    mv "$folder/$name.part" "$folder/$name"
}

fetch debian12-i386 bookworm i386 linux-image-686
fetch debian12-amd64 bookworm amd64 linux-image-amd64
fetch debian11-amd64 bullseye amd64 linux-image-amd64
if [[ -n $host_release && $host_release != bookworm ]]; then
    fetch host-amd64 "$host_release" amd64 linux-image-amd64
fi
for kernel in "$folder"/*/vmlinuz; do
    echo "$(basename "$(dirname "$kernel")"): $(cat "$(dirname "$kernel")/package")"
done
for unserved in "$folder"/*.unserved; do
    [[ -f $unserved ]] && echo "$(basename "$unserved" .unserved): $(cat "$unserved")"
done
exit 0
