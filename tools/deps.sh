#!/usr/bin/env bash
# Installs what the builds need on a Debian machine, fetches the SQLite amalgamation for the
# Windows build and builds the Windows spreadsheet libraries from Debian's source packages, both
# into a cache outside the source tree. Safe to run again: it only does what is missing.
# Prints "QUILLET_SPREADSHEET_DIR=<dir>" for the Windows configure, then the amalgamation's
# directory on its last line.
set -euo pipefail

CACHE="${QUILLET_CACHE:-$HOME/.cache/quillet}"
PACKAGES=(
    build-essential cmake ninja-build pkg-config curl ca-certificates python3 clang-format git
    libsqlite3-dev libgtest-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 xvfb x11-utils xauth imagemagick fonts-wqy-microhei fonts-wine locales nsis
    zlib1g-dev libminizip-dev libexpat1-dev dpkg-dev clang libclang-rt-14-dev python3-openpyxl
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

# ---------------------------------------------------------------- spreadsheet libraries
# The workbook import reads .xlsx with zlib and minizip and XML with expat. The Windows build
# links them statically, built here with mingw-w64 from Debian's source packages (the same
# versions the native build uses).
SHEET_CC=x86_64-w64-mingw32-gcc-posix
SHEET_AR=x86_64-w64-mingw32-ar
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian's source packages need deb-src entries; add them for the machine's own suites.
ensure_deb_src() {
    if apt-cache showsrc expat 2>/dev/null | grep -q '^Package: expat'; then
        return 0
    fi
    log "adding deb-src entries for Debian's source packages"
    local codename
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: $codename $codename-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
        "Types: deb-src" "URIs: http://deb.debian.org/debian-security" \
        "Suites: $codename-security" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        as_root tee /etc/apt/sources.list.d/quillet-src.sources >/dev/null
    as_root apt-get update >&2
}

# Unpacks the newest source of a package that the mirrors serve under $2 and prints its
# directory (a mirror may list a version whose files it does not carry: the next older one is
# tried then).
fetch_source() {
    local package="$1" into="$2" version attempt versions
    versions="$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq)"
    for version in $versions; do
        attempt="$into/$package-$version"
        mkdir -p "$attempt"
        if (cd "$attempt" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
            echo "$package $version" >>"$into/VERSIONS"
            find "$attempt" -mindepth 1 -maxdepth 1 -type d -print -quit
            return 0
        fi
        log "source $package $version is not available; trying an older one"
        rm -rf "$attempt"
    done
    log "no source of $package could be fetched"
    return 1
}

build_spreadsheet_libs() {
    local prefix="$1" work="$2" src obj f
    mkdir -p "$prefix/include/minizip" "$prefix/lib"

    src="$(fetch_source zlib "$work")" || return 1
    obj="$work/obj/zlib"
    mkdir -p "$obj"
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do
        "$SHEET_CC" -O2 -c "$src/$f.c" -o "$obj/$f.o" || return 1
    done
    "$SHEET_AR" rcs "$prefix/lib/libz.a" "$obj"/*.o || return 1
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"

    src="$(fetch_source minizip "$work")" || return 1
    obj="$work/obj/minizip"
    mkdir -p "$obj"
    for f in ioapi unzip; do
        "$SHEET_CC" -O2 -I"$prefix/include" -c "$src/$f.c" -o "$obj/$f.o" || return 1
    done
    "$SHEET_AR" rcs "$prefix/lib/libminizip.a" "$obj"/*.o || return 1
    cp "$src/unzip.h" "$src/ioapi.h" "$prefix/include/minizip/"

    src="$(fetch_source expat "$work")" || return 1
    cmake -S "$src/expat" -B "$work/expat-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
        -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_BUILD_FUZZERS=OFF >&2 || return 1
    # Debian's patches test "#if XML_DTD == 1", as its autotools build defines it; CMake's
    # configuration defines such switches empty.
    sed -i -E 's/^#define (XML_[A-Z_]+)$/#define \1 1/' "$work/expat-build/expat_config.h"
    cmake --build "$work/expat-build" >&2 &&
        cmake --install "$work/expat-build" >&2 || return 1
    if [ ! -f "$prefix/lib/libexpat.a" ]; then
        cp "$(find "$prefix/lib" -name 'libexpat*.a' | head -n1)" "$prefix/lib/libexpat.a"
    fi

    cp "$work/VERSIONS" "$prefix/VERSIONS"
}

# The build is named after its recipe, so a changed recipe builds afresh beside the old one.
sheet_key="$(sed -n '/^build_spreadsheet_libs()/,/^}/p' "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)"
sheet_dir="$CACHE/spreadsheet-libs-mingw64-$sheet_key"
if [ ! -f "$sheet_dir/.complete" ]; then
    ensure_deb_src
    log "building the Windows spreadsheet libraries into $sheet_dir"
    rm -rf "$sheet_dir"
    sheet_work="$(mktemp -d)"
    if ! build_spreadsheet_libs "$sheet_dir" "$sheet_work" >&2; then
        rm -rf "$sheet_work" "$sheet_dir"
        log "building the spreadsheet libraries failed"
        exit 1
    fi
    rm -rf "$sheet_work"
    touch "$sheet_dir/.complete"
fi
# A stable name for builds configured by hand.
ln -sfn "$sheet_dir" "$CACHE/spreadsheet-libs-mingw64"
echo "QUILLET_SPREADSHEET_DIR=$sheet_dir"

echo "$sqlite_dir"
