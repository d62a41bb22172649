#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Start-up cost of sigprobe against an empty main built with the same compiler, flags and
# link mode: instruction counts (callgrind, repeatable) and median wall time (hyperfine).
# A benchmark, not a test: it prints figures and judges nothing.
# Installs what it needs on a fresh Debian machine. Without a build directory it configures
# and builds the host target's preset itself; a build directory given must hold both programs.
# Usage: bench/startup.sh [build directory]
set -euo pipefail
given_dir=""
if (($# > 0)); then
    given_dir=$(realpath -- "$1")
fi
cd "$(dirname "$0")/.."
# shellcheck source=SCRIPTDIR/../tools/setup.sh
source tools/setup.sh
install_missing cmake make g++ valgrind hyperfine jq

build_dir=$given_dir
if [[ -z $build_dir ]]; then
    host=$(host_preset)
    cmake --preset "$host" >/dev/null
    cmake --build --preset "$host" --parallel "$(nproc)" --target sigprobe bench_empty_main >/dev/null
    build_dir=build/$host
fi
runs=${SIGPROBE_BENCH_RUNS:-300}
program=$build_dir/sigprobe
baseline=$build_dir/bench/bench_empty_main

for binary in "$program" "$baseline"; do
    [[ -x $binary ]] || { echo "startup.sh: missing $binary: build that tree's sigprobe and bench_empty_main first" >&2; exit 2; }
done

instructions() {
    local count
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null \
        | awk '/Collected :/ { print $NF }')
    [[ $count =~ ^[0-9]+$ ]] || { echo "startup.sh: no instruction count in callgrind's report on $1" >&2; exit 1; }
    echo "$count"
}

median_ms() {
    local json median
    json=$(mktemp)
    # --ignore-failure: sigprobe exits 1 on the expected processor, which is a verdict, not a failure.
    hyperfine --shell=none --ignore-failure --warmup 20 --runs "$runs" --style none \
        --export-json "$json" "$1" >/dev/null 2>&1
    median=$(jq -e '.results[0].median | numbers' "$json") \
        || { echo "startup.sh: no median in hyperfine's report on $1" >&2; rm -f "$json"; exit 1; }
    rm -f "$json"
    awk -v seconds="$median" 'BEGIN { printf "%.3f\n", seconds * 1000 }'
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
