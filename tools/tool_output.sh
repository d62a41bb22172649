# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced through tools/setup.sh: what another tool says of its version, and the one form in
# which every reader of a tool's output fails on a layout it cannot read. The C++ tests ask
# tool_version here too (tests/tool_version.h).

# tool_version TOOL prints the tool's name and what it says of its version, as every reader of
# its output names it where it cannot read a layout, e.g. "readelf GNU readelf (GNU Binutils
# for Debian) 2.40": the first line of `TOOL --version`, or of what the tool has instead
# (UnZip's -v, ZipInfo's -h, ExifTool's -ver); osslsigncode's without the ", using:" that leads
# to the libraries it names on the lines after. A tool that says nothing is named with how the
# question ended, never left out.
tool_version() {
    local tool=$1 said status=0 asked=(--version)
    case ${tool##*/} in
        unzip) asked=(-v) ;;
        zipinfo) asked=(-h) ;;
        exiftool) asked=(-ver) ;;
    esac
    said=$("$tool" "${asked[@]}" 2>/dev/null </dev/null) || status=$?
    said=${said%%$'\n'*}
    said=${said%, using:}
    if [[ $status -ne 0 || -z $said ]]; then
        said="(no version: $tool ${asked[*]} ended with status $status)"
    fi
    echo "$tool $said"
}

# unreadable TOOL WHAT says on standard error that a reader cannot read the layout of what the
# tool (as tool_version names it) printed, at WHAT, the line or text where it stopped:
# "unreadable (TOOL): WHAT", the one form of every reader's failure, C++ and shell alike.
unreadable() {
    echo "unreadable ($1): $2" >&2
}
