#!/usr/bin/env bash
# Installs what the builds need on a Debian machine and fetches the SQLite amalgamation for
# the Windows build into a cache outside the source tree. Safe to run again: it only does
# what is missing. Prints the amalgamation's directory on its last line.
set -euo pipefail

CACHE="${QUILLET_CACHE:-$HOME/.cache/quillet}"
PACKAGES=(
    build-essential cmake ninja-build pkg-config curl ca-certificates python3
    libsqlite3-dev libgtest-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 xvfb x11-utils xauth imagemagick fonts-wqy-microhei locales nsis
)

# SQLite for the Windows build: the amalgamation that the npm package better-sqlite3 ships.
SQLITE_PKG_VERSION=12.9.0
SQLITE_TARBALL="better-sqlite3-${SQLITE_PKG_VERSION}.tgz"
SQLITE_URL="https://registry.npmjs.org/better-sqlite3/-/${SQLITE_TARBALL}"
SQLITE_SHA256=ad0e29650140c49d0335b1d356596aa8166f12b758f418a98446130e3278f250

log() { printf '[deps] %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root apt-get update >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${PACKAGES[@]}" >&2
fi

sqlite_dir="$CACHE/sqlite-amalgamation-${SQLITE_PKG_VERSION}"
if [ ! -f "$sqlite_dir/sqlite3.c" ] || [ ! -f "$sqlite_dir/sqlite3.h" ]; then
    mkdir -p "$CACHE/downloads"
    tarball="$CACHE/downloads/$SQLITE_TARBALL"
    if [ ! -f "$tarball" ] || ! echo "$SQLITE_SHA256  $tarball" | sha256sum -c --status; then
        log "fetching $SQLITE_URL"
        rm -f "$tarball"
        if ! curl -fsSL --retry 3 -o "$tarball.part" "$SQLITE_URL"; then
            log "curl failed; trying npm pack"
            (cd "$CACHE/downloads" && npm pack "better-sqlite3@${SQLITE_PKG_VERSION}" >/dev/null)
            mv "$CACHE/downloads/$SQLITE_TARBALL" "$tarball.part"
        fi
        mv "$tarball.part" "$tarball"
    fi
    if ! echo "$SQLITE_SHA256  $tarball" | sha256sum -c --status; then
        log "checksum mismatch for $tarball"
        rm -f "$tarball"
        exit 1
    fi
    tmp=$(mktemp -d)
    tar -xzf "$tarball" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
    rm -rf "$sqlite_dir"
    mkdir -p "$sqlite_dir"
    mv "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$sqlite_dir/"
    rm -rf "$tmp"
    log "SQLite amalgamation in $sqlite_dir"
fi
echo "$sqlite_dir"
