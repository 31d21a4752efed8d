# Sourced by the scripts that run Windows programs: a private Xvfb display and a Wine prefix
# copied from a prepared one cached outside the source tree (made again when missing).
#   wine_env_start   sets DISPLAY, WINEPREFIX, WINEDEBUG, LANG/LOCPATH (zh_CN, code page 936)
#   wine_env_stop    ends Wine and the display and removes the run's prefix
# shellcheck shell=bash

QUILLET_CACHE="${QUILLET_CACHE:-$HOME/.cache/quillet}"
QUILLET_TOOLS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINE_ENV_RUN=""
WINE_ENV_XVFB_PID=""

_wine_env_log() { printf '[wine] %s\n' "$*" >&2; }

_wine_env_locale() {
    local dir="$QUILLET_CACHE/locale"
    if [ ! -d "$dir/zh_CN.UTF-8" ]; then
        mkdir -p "$dir"
        localedef -i zh_CN -f UTF-8 "$dir/zh_CN.UTF-8" >/dev/null 2>&1 || true
    fi
    if [ -d "$dir/zh_CN.UTF-8" ]; then
        export LOCPATH="$dir"
        { export LANG=zh_CN.UTF-8; } 2>/dev/null
        { export LC_ALL=zh_CN.UTF-8; } 2>/dev/null
    else
        _wine_env_log "zh_CN locale unavailable; Wine runs with code page 1252"
    fi
}

_wine_env_display() {
    local n
    for n in $(seq 90 130); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        WINE_ENV_XVFB_PID=$!
        local i
        for i in $(seq 1 50); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        WINE_ENV_XVFB_PID=""
    done
    _wine_env_log "could not start Xvfb"
    return 1
}

_wine_env_prepare_prefix() {
    local cached="$QUILLET_CACHE/wineprefix"
    local stamp
    stamp=$(sha256sum "$QUILLET_TOOLS_DIR/wine-prefix.reg" | cut -c1-16)
    if [ -f "$cached/.quillet-ready" ] && [ "$(cat "$cached/.quillet-ready")" = "$stamp" ]; then
        return 0
    fi
    _wine_env_log "preparing the Wine prefix (once)"
    local fresh="$cached.new"
    rm -rf "$fresh"
    mkdir -p "$QUILLET_CACHE"
    local reg="$QUILLET_CACHE/wine-prefix-utf16.reg"
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$QUILLET_TOOLS_DIR/wine-prefix.reg"; } > "$reg"
    WINEPREFIX="$fresh" WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wineboot -i >/dev/null 2>&1
    WINEPREFIX="$fresh" timeout 120 wine regedit /S "$(WINEPREFIX="$fresh" winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    WINEPREFIX="$fresh" timeout 60 wineserver -w
    echo "$stamp" > "$fresh/.quillet-ready"
    rm -rf "$cached"
    mv "$fresh" "$cached"
}

# With WINE_ENV_USE_DISPLAY=1 and DISPLAY set, the programs show on that display instead of
# a private one.
wine_env_start() {
    export WINEDEBUG=-all WINEARCH=win64
    _wine_env_locale
    if [ "${WINE_ENV_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        _wine_env_log "using the display $DISPLAY"
    else
        _wine_env_display || return 1
    fi
    _wine_env_prepare_prefix || return 1
    WINE_ENV_RUN=$(mktemp -d "${TMPDIR:-/tmp}/quillet-wine.XXXXXX")
    cp -a "$QUILLET_CACHE/wineprefix" "$WINE_ENV_RUN/prefix"
    export WINEPREFIX="$WINE_ENV_RUN/prefix"
    # Debian's Wine does not find the fonts of fonts-wine by itself; without Marlett the
    # caption buttons it draws read "0 1 r". Only that font is copied: the others would change
    # how the dialogs' text is laid out.
    if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    # A resident wineserver saves seconds per program start.
    wineserver -p
    timeout 60 wine cmd /c exit >/dev/null 2>&1 || true
}

wine_env_stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -n "$WINE_ENV_RUN" ]; then
        wineserver -k >/dev/null 2>&1 || true
        timeout 30 wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "$WINE_ENV_XVFB_PID" ]; then
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
        WINE_ENV_XVFB_PID=""
    fi
    if [ -n "$WINE_ENV_RUN" ]; then
        rm -rf "$WINE_ENV_RUN"
        WINE_ENV_RUN=""
    fi
}
