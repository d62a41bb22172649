# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced by tests/scripts/windows_runtime.sh: which runtime of a cache a run may take.
#
# runtime_cache_entry CACHE MADE_FROM FOLDER takes the entry CACHE/KEY for MADE_FROM, the text
# that names what the runtime is made from, KEY being the start of that text's SHA-256, and
# makes FOLDER a link to it. It sets entry to the entry's path, and holds the entry's lock until
# this shell ends, so that one run at a time makes or checks an entry; the others wait for it.
# Where the entry's made-from is not MADE_FROM word for word (made from something else, or not
# made to its end, which writes made-from last), nothing of it is taken: it is emptied, for the
# caller to make anew. Other entries stay as they are.
runtime_cache_entry() {
    local cache=$1 made_from=$2 link=$3 key lock
    key=$(sha256sum <<<"$made_from" | cut -c 1-16)
    mkdir -p "$cache/$key"
    entry=$(cd "$cache/$key" && pwd -P)
    exec {lock}>"$entry.lock"
    flock "$lock"
    if [[ ! -f $entry/made-from || $(<"$entry/made-from") != "$made_from" ]]; then
        rm -rf "$entry/root" "$entry/root.part" "$entry/made-from" "$entry/mmdebstrap.log" "$entry"/prefix-*
    fi
    if [[ ! -L $link || $(readlink "$link") != "$entry" ]]; then
        rm -rf "$link"
        mkdir -p "$(dirname "$link")"
        ln -s "$entry" "$link"
    fi
}
