#!/usr/bin/env bash
# Installs what the tests need on a fresh Debian 12 machine, builds every target with
# warnings as errors, runs the static checks and then every test.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ libgtest-dev qemu-user valgrind clang-tidy cppcheck)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

presets=(linux-x64)
for preset in "${presets[@]}"; do
    cmake --preset "$preset" -DSIGPROBE_WARNINGS_AS_ERRORS=ON
    cmake --build --preset "$preset" --parallel "$(nproc)"
done

clang-tidy -p build/linux-x64 --quiet src/*.cpp
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --quiet src/

ctest --preset linux-x64 --parallel "$(nproc)"
