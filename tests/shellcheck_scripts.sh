#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Runs shellcheck, following sourced files and reporting at every level, on every shell
# script git tracks: each *.sh file and each file whose first line starts a POSIX shell or
# bash, whatever its name. A script added tomorrow is checked without a change here. Finding
# no script at all is an error, so that a broken search cannot pass for a clean tree.
# Usage: tests/shellcheck_scripts.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts=()
while IFS= read -r -d '' file; do
    # A tracked file deleted from the work tree is no script to check.
    [[ -f $file ]] || continue
    if [[ $file == *.sh ]] || head -n 1 -- "$file" | grep -Eq '^#!.*[/[:space:]](ba|da|k)?sh([[:space:]]|$)'; then
        scripts+=("$file")
    fi
done < <(git ls-files -z)
((${#scripts[@]} > 0)) || { echo "shellcheck_scripts.sh: git lists no shell script in $PWD" >&2; exit 1; }
echo "shellcheck: ${#scripts[@]} scripts"
shellcheck --external-sources --severity=style -- "${scripts[@]}"
