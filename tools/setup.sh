# Sourced by the release and test commands: what both need to know and do.

# Every target, by its preset name.
presets=(linux-x64 linux-x86 linux-x64-static linux-x86-static windows-x86)

# install_missing PACKAGE... installs those of Debian's packages named that this machine
# does not have yet, and nothing else.
install_missing() {
    local as_root=() missing=() package
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} > 0)); then
        "${as_root[@]}" apt-get update
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# What building and packaging every target needs.
release_packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 binutils dpkg-dev file rpm git)
