#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Start-up cost of sigprobe against an empty main built with the same compiler, flags and
# link mode: instruction counts (callgrind, repeatable) and median wall time (hyperfine).
# A benchmark, not a test: it prints figures and judges nothing.
# Usage: bench/startup.sh [build directory]   (default: the host target's build)
set -euo pipefail
source "$(dirname "$0")/../tools/setup.sh"

build_dir=${1:-$(dirname "$0")/../build/$(target_presets host=yes)}
runs=${SIGPROBE_BENCH_RUNS:-300}
program=$build_dir/sigprobe
baseline=$build_dir/bench/bench_empty_main

for binary in "$program" "$baseline"; do
    [[ -x $binary ]] || { echo "missing $binary: build the preset first" >&2; exit 2; }
done

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null \
        | awk '/Collected :/ { print $NF }'
}

median_ms() {
    local json
    json=$(mktemp)
    # -i: sigprobe exits 1 on the expected processor, which is a verdict, not a failure.
    hyperfine --shell=none --ignore-failure --warmup 20 --runs "$runs" --style none \
        --export-json "$json" "$1" >/dev/null 2>&1
    python3 -c 'import json,sys; print("%.3f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$json"
    rm -f "$json"
}

program_instructions=$(instructions "$program")
baseline_instructions=$(instructions "$baseline")
program_ms=$(median_ms "$program")
baseline_ms=$(median_ms "$baseline")

printf '%-28s %14s %16s\n' "binary" "instructions" "median wall ms"
printf '%-28s %14s %16s\n' "sigprobe" "$program_instructions" "$program_ms"
printf '%-28s %14s %16s\n' "empty main" "$baseline_instructions" "$baseline_ms"
awk -v p="$program_instructions" -v b="$baseline_instructions" -v pm="$program_ms" -v bm="$baseline_ms" -v runs="$runs" \
    'BEGIN { printf "instruction ratio %.3f (target at most 1.10), wall-time ratio %.3f over %s runs\n", p / b, pm / bm, runs }'
