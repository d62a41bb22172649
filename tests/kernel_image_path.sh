#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/kernel_image_path.sh LISTING RELEASE
# Prints the path of the kernel image of kernel release RELEASE (e.g. 6.1.0-41-amd64) in
# LISTING, a file with the `tar -t` listing of one Debian package's files. Debian 12 and 13
# keep the image in linux-image-RELEASE as ./boot/vmlinuz-RELEASE; testing keeps it in
# linux-binary-RELEASE as ./usr/lib/modules/RELEASE/vmlinuz. A listing with neither fails
# with status 1 and the paths it looked for on standard error, never a guess at another file.
set -euo pipefail
listing=$1 release=$2
places=("./boot/vmlinuz-$release" "./usr/lib/modules/$release/vmlinuz")
found=()
for place in "${places[@]}"; do
    if grep -qxF -- "$place" "$listing"; then
        found+=("$place")
    fi
done
if [[ ${#found[@]} -ne 1 ]]; then
    echo "no single kernel image: looked for ${places[*]}, found ${#found[@]}" >&2
    exit 1
fi
echo "${found[0]}"
