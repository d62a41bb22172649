#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Usage: tests/compiler_macros.sh BUILD_TREE SOURCE_END MACRO...
# Prints the definitions of the MACROs that the compiler makes for the source file whose path
# ends in SOURCE_END (e.g. /src/main.cpp), run with exactly the command that the build tree's
# compile_commands.json gives for it, from the build tree; one "#define" line each, sorted.
set -euo pipefail
tree=$1 source_end=$2
shift 2
command=$(jq -er --arg suffix "$source_end" '.[] | select(.file | endswith($suffix)) | .command' "$tree/compile_commands.json")
cd -- "$tree"
names=$(IFS='|' && echo "$*")
# The command is one line of shell words, as the build writes it; without its output file the
# preprocessor's definitions go to standard output.
eval "$(printf '%s' "$command" | sed 's/ -o [^ ]*//') -dM -E" | grep -E "^#define ($names) " | LC_ALL=C sort
